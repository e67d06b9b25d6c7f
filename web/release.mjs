// Seals the built folder as one release: the pages name their style and script with the release's
// version, so that a browser's cache never hands a page the files of another release, and the
// service worker gets the list of the release's files with their SHA-256 digests, which it caches
// whole or not at all.
//
//   node web/release.mjs SITE SW.js
//
// The version is a digest of everything in the release, so a release that changes nothing keeps
// its version and its visitors' cache.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [site, worker] = process.argv.slice(2);
const Pages = ['index.html', 'help.html'];
// What is named with ?v=: by the pages (the style and the script), and by the page's script in the
// same way (the worker's script and the engine, with the version the page's script was named with).
const Versioned = ['style.css', 'meandiff.js', 'help.css', 'worker.js', 'meandiff-engine.wasm'];
const Files = [
    ...Versioned,
    'manifest.webmanifest',
    'meandiff-32.png',
    'meandiff-192.png',
    'meandiff-512.png',
    'meandiff-maskable-512.png',
    'meandiff.svg',
];

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
const read = (name) => readFileSync(join(site, name));

const unsealed = (name) => (Pages.includes(name) ? Buffer.from(read(name).toString('utf8').replace(/\?v=[0-9a-f]{16}"/g, '"')) : read(name));
const all = createHash('sha256');
for (const name of [...Pages, ...Files]) all.update(name + '\0' + digest(unsealed(name)) + '\0');
const version = all.digest('hex').slice(0, 16);

const files = {};
for (const name of Files) files[Versioned.includes(name) ? `${name}?v=${version}` : name] = digest(read(name));
for (const page of Pages) {
    let text = unsealed(page).toString('utf8');
    for (const name of Versioned) {
        text = text.replaceAll(`"${name}"`, `"${name}?v=${version}"`);
    }
    writeFileSync(join(site, page), text);
    files[page] = digest(Buffer.from(text, 'utf8'));
}

const release = `"use strict";const Release=${JSON.stringify({ version, files })};\n`;
writeFileSync(join(site, 'sw.js'), release + readFileSync(worker, 'utf8'));
console.log(`release ${version}: ${Object.keys(files).length} files`);
