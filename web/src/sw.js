// The service worker: the page, its help and its script kept for use offline, one release at a time.
// The build puts the release before this text: Release = {version, files: {path: SHA-256 in hex}}.
//
// A release is cached whole or not at all: every file is fetched past the browser's cache and
// checked against its digest before any is stored, so a server that changes release halfway
// through leaves the release before it in place (the next visit tries again). A new release's
// worker waits until no page of the old one is open, or until the user reloads into it from the
// page's notice, and only then drops the old cache: a page is served by one release from its first
// file to its last.
/* global Release */

const CacheName = 'meandiff-' + Release.version;
const scope = self.registration.scope;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

async function fetchChecked(path, digest) {
    const response = await fetch(new Request(new URL(path, scope), { cache: 'no-cache' }));
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    const actual = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (actual !== digest) throw new Error(`${path} is not of release ${Release.version}`);
    return response;
}

self.addEventListener('install', (event) => {
    event.waitUntil(
        (async () => {
            const fetched = await Promise.all(
                Object.entries(Release.files).map(async ([path, digest]) => [path, await fetchChecked(path, digest)]),
            );
            const cache = await caches.open(CacheName);
            try {
                await Promise.all(fetched.map(([path, response]) => cache.put(new URL(path, scope), response)));
            } catch (error) {
                await caches.delete(CacheName);
                throw error;
            }
        })(),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        (async () => {
            for (const name of await caches.keys()) {
                if (name.startsWith('meandiff-') && name !== CacheName) await caches.delete(name);
            }
        })(),
    );
});

// The user chose to reload into this release now: it stops waiting for the old release's pages,
// which run on as they are (their files were all loaded when they started) until they reload.
self.addEventListener('message', (event) => {
    if (event.data === 'take over') self.skipWaiting();
});

// The release's path for a request: a page is asked for by its path alone (the folder meaning its
// index.html), anything else by its whole address, query included, since the page names its
// script and style by the release's version.
function releasePath(request) {
    const url = new URL(request.url);
    if (!url.href.startsWith(scope)) return null;
    if (request.mode === 'navigate') {
        const path = url.pathname.slice(new URL(scope).pathname.length);
        return path === '' ? 'index.html' : path;
    }
    return url.href.slice(scope.length);
}

self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    const path = releasePath(event.request);
    if (path === null || !(path in Release.files)) return;
    event.respondWith(
        (async () => {
            const cached = await (await caches.open(CacheName)).match(new URL(path, scope));
            return cached || fetch(event.request);
        })(),
    );
});
