// What the page tests share: Debian's Chromium and Firefox ESR, headless, each with a fresh profile,
// the built page, and the ways a person drives it: typing, Tab, clicks, and answering the boxes
// that appear.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { after, before, describe } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
export const site = resolve(process.env.MEANDIFF_SITE || join(root, 'build-web/site'));
export const pictures = resolve(process.env.MEANDIFF_PICTURES || join(root, 'build-web/pictures'));
export const nativeTable = resolve(process.env.MEANDIFF_NATIVE_TABLE || join(root, 'build/web/enginetable'));
export const wasmTable = resolve(process.env.MEANDIFF_WASM_TABLE || join(root, 'build-web/wasm/web/enginetable.js'));
export const pageUrl = pathToFileURL(join(site, 'index.html')).href;

// The browsers every page test runs in; MEANDIFF_BROWSERS=chromium (say) runs it in one.
export const browsers = (process.env.MEANDIFF_BROWSERS || 'chromium,firefox').split(',');

async function launchChromium() {
    const profile = mkdtempSync(join(tmpdir(), 'meandiff-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        args: [
            '--no-sandbox', // the tests run as root in CI
            '--headless',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// Firefox through WebDriver BiDi, in a profile of puppeteer's own that it removes again. Firefox
// takes a dark scheme and a touch screen from its settings, which cannot change once it runs.
function launchFirefox({ dark, touch }) {
    return puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        extraPrefsFirefox: {
            // The Clipboard API without the paste prompt that a person would answer.
            'dom.events.testing.asyncClipboard': true,
            // A window the page opens opens as a window, as Chromium's does, not as a tab.
            'browser.link.open_newwindow': 2,
            ...(dark && { 'layout.css.prefers-color-scheme.content-override': 0 }),
            // A touch screen as the only pointer: coarse, no hover.
            ...(touch && { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 }),
        },
    });
}

// kind: 'chromium' or 'firefox'; the browser tells which it is by browser.kind. dark: the system
// asks for a dark scheme; touch: the screen is a touch screen. Chromium emulates both page by page
// (openCalculator does), Firefox has them from the start.
export async function launch(kind = 'chromium', { dark = false, touch = false } = {}) {
    const browser = kind === 'firefox' ? await launchFirefox({ dark, touch }) : await launchChromium();
    Object.assign(browser, { kind, dark, touch });
    return browser;
}

// Declares the tests that body declares once for each browser, in a suite named after it; body gets
// an object whose .browser is that browser while its tests run, and whose .kind names it.
export function inEachBrowser(body) {
    for (const kind of browsers) {
        describe(kind, () => {
            const b = { kind, browser: null };
            before(async () => {
                b.browser = await launch(kind);
            });
            after(async () => {
                await b.browser?.close();
            });
            body(b);
        });
    }
}

// The native engine's output lines for table rows (arrays of cells), from the text table program.
export function nativeLines(rows) {
    const dir = mkdtempSync(join(tmpdir(), 'meandiff-table-'));
    try {
        const table = join(dir, 'rows.tsv');
        writeFileSync(table, rows.map((cells) => cells.map(escaped).join('\t') + '\n').join(''));
        const out = spawnSync(nativeTable, ['table', table], { encoding: 'utf8' });
        assert.equal(out.status, 0, out.stderr);
        return out.stdout.split('\n');
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

const escaped = (text) => text.replace(/[\\\t\r\n]/g, (c) => ({ '\\': '\\\\', '\t': '\\t', '\r': '\\r', '\n': '\\n' })[c]);
export const unescaped = (text) => text.replace(/\\(.)/g, (_, c) => ({ r: '\r', n: '\n', t: '\t' })[c] ?? c);

// What the native engine makes of one text: kind 'entered' (a paste) or 'narrow' (typing).
export function engineText(kind, text) {
    const line = nativeLines([[kind, text]]).find((l) => l.startsWith(kind + '\t'));
    return unescaped(line.slice(line.indexOf('\t=>\t') + 4));
}

// The desktop's clipboard report for the six typed texts and the choices (level '0.05' or '0.01',
// sided '2' or '1', known '0' or '1'), from the native engine's report builder.
export function nativeReport(inputs, level, sided, known) {
    const line = nativeLines([['calc', ...inputs, level, sided, known]]).find((l) => l.startsWith('calc\t'));
    return unescaped(line.split('\t').find((field) => field.startsWith('report=')).slice('report='.length));
}

// A static web server on localhost for a folder: {origin, folder, close()}. Setting folder serves
// another folder from then on, as a server does whose files a new release replaced. Setting
// holding to a promise holds back the engine's WebAssembly until it settles, as a slow network does.
export async function serve(folder) {
    const Types = {
        '.html': 'text/html; charset=utf-8',
        '.js': 'text/javascript',
        '.css': 'text/css',
        '.png': 'image/png',
        '.webmanifest': 'application/manifest+json',
        '.svg': 'image/svg+xml',
        '.wasm': 'application/wasm',
    };
    const served = { folder };
    const server = createServer(async (request, response) => {
        const path = join(served.folder, new URL(request.url, 'http://x').pathname.replace(/\/$/, '/index.html'));
        if (extname(path) === '.wasm') await served.holding;
        try {
            const body = readFileSync(path);
            response.writeHead(200, { 'Content-Type': Types[extname(path)] || 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    served.origin = `http://127.0.0.1:${server.address().port}`;
    served.close = () => {
        const closed = new Promise((done) => server.close(done));
        server.closeAllConnections();
        return closed;
    };
    return served;
}

// A fresh page at the calculator, ready to take input. Every request it makes is noted. viewport:
// puppeteer's emulation of a screen (size, device scale, touch), by default a desktop's; agent: the
// browser's name for itself, where a phone's is wanted.
// before: a page to open first in the same tab.
export async function openCalculator(browser, { url = pageUrl, scale = 1, width = 800, height = 600, viewport, agent, beforeLoad, before } = {}) {
    if (browser.kind === 'chromium') {
        const context = browser.defaultBrowserContext();
        const origin = new URL(url).protocol === 'file:' ? 'file://' : new URL(url).origin;
        await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    const page = await browser.newPage();
    page.requests = [];
    page.errors = [];
    page.on('request', (request) => page.requests.push(request.url()));
    page.on('pageerror', (error) => page.errors.push(error.message));
    if (agent) await page.setUserAgent(agent);
    await emulate(browser, page, viewport ?? { width, height, deviceScaleFactor: scale });
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    // The page in front, with the keyboard: a page behind another may not write the clipboard.
    await page.bringToFront();
    if (before) await page.goto(before);
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 20000 });
    const state = await page.evaluate(() => document.documentElement.dataset.ready);
    if (state !== 'true') throw new Error('the page did not start: ' + state);
    return page;
}

// A page's screen as the browser was launched for: its viewport, and in Chromium the touch screen
// and the dark scheme emulated.
export async function emulate(browser, page, viewport) {
    const touch = browser.touch && browser.kind === 'chromium' ? { hasTouch: true, isMobile: true } : {};
    await page.setViewport({ ...viewport, ...touch });
    if (browser.dark && browser.kind === 'chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
}

// Types text where the focus is, key by key.
export const type = (page, text) => page.keyboard.type(text);
export const tab = (page) => page.keyboard.press('Tab');
// Alt with a key, or Alt pressed and released alone.
export async function alt(page, key) {
    await page.keyboard.down('Alt');
    if (key) await page.keyboard.press(key);
    await page.keyboard.up('Alt');
}
export async function shiftTab(page) {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
}

// Types the six inputs in Tab order from NSamples1, where the focus starts with "0" selected.
export async function enterInputs(page, values) {
    for (const [i, value] of values.entries()) {
        if (i > 0) await tab(page);
        await type(page, value);
    }
}

// The box that is open now, as "caption|text", once answered with OK (Enter, its default button).
export async function answerBox(page, { timeout = 5000 } = {}) {
    await page.waitForSelector('dialog[open]', { timeout });
    const seen = await page.evaluate(() => {
        const box = document.querySelector('dialog[open]');
        const text = box.querySelector('#MessageText, #CopyNote');
        return box.querySelector('h2').textContent + '|' + (text ? text.textContent : '');
    });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('dialog[open]'));
    return seen;
}

export const openBox = (page) =>
    page.evaluate(() => document.querySelector('dialog[open]')?.id ?? null);

// Where the focus is, and what of its text is selected.
export const focus = (page) =>
    page.evaluate(() => {
        const e = document.activeElement;
        const text = 'selectionStart' in e && e.type === 'text';
        return {
            id: e.id || e.name || e.tagName,
            value: e.value ?? null,
            selected: text ? e.value.slice(e.selectionStart, e.selectionEnd) : null,
        };
    });

export const values = (page, ids) => page.evaluate((ids) => ids.map((id) => document.getElementById(id).value), ids);

export const results = (page) =>
    page.evaluate(() => [
        ...['FValueEdit', 'ProbFEdit', 'TValueEdit', 'DegFreeEdit', 'ProbTEdit'].map((id) => document.getElementById(id).value),
        document.getElementById('ConclusionLabel').textContent,
    ]);

export const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

// What a layout gets wrong: controls and texts that overlap, stand outside the page where no
// scrolling reaches them, or are cut by their own box; a result's digits out of its edit; the
// conclusion out of its group box; a choice's caption out of its group; and the same within an open
// box.
export const layoutFaults = (page) =>
    page.evaluate(() => {
        window.scrollTo(0, document.documentElement.scrollHeight); // the bar of commands in its place
        const faults = [];
        const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
        const box = (r) => ({ left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX, bottom: r.bottom + scrollY });
        const textBox = (e) => {
            const range = document.createRange();
            range.selectNodeContents(e);
            return box(range.getBoundingClientRect());
        };
        const within = (inner, outer) =>
            inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 && inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;
        const name = (e) => e.id || e.textContent.trim().slice(0, 12) || e.tagName;
        const dialog = document.querySelector('dialog[open]');
        const parts = [
            ...document.querySelectorAll(
                '#Form1 input, #Form1 button, #Form1 .client > p, #Form1 .client > label, #Form1 legend, #ConclusionLabel, #MainMenu1 > li > [role="menuitem"], #Form1 h1',
            ),
            ...(dialog ? dialog.querySelectorAll('h2, p, button, textarea, progress, #Panel1 > *') : []),
        ].filter(shown);
        for (const e of parts) {
            const r = box(e.getBoundingClientRect());
            if (r.left < -0.5 || r.top < -0.5) faults.push(`${name(e)} stands outside the page`);
            // What is typed into a field scrolls in it; a result and every other text must show whole.
            const scrolls = e instanceof HTMLTextAreaElement || e.classList.contains('field');
            if (e.scrollWidth > e.clientWidth + 1 && !scrolls) faults.push(`${name(e)} is cut`);
            if (e.scrollHeight > e.clientHeight + 1 && !scrolls && e.id !== 'ConclusionLabel') faults.push(`${name(e)} is cut below`);
            // A box taller than the screen scrolls: a part must lie within what the box scrolls
            // through, and across within the box itself.
            if (dialog?.contains(e)) {
                const d = box(dialog.getBoundingClientRect());
                const reach = { ...d, top: d.top - dialog.scrollTop, bottom: d.top - dialog.scrollTop + dialog.scrollHeight };
                if (!within(r, reach)) faults.push(`${name(e)} stands out of its box`);
            }
        }
        // An open box lies over the window: the window's parts and the box's are compared among
        // themselves.
        for (let i = 0; i < parts.length; i++) {
            for (let j = i + 1; j < parts.length; j++) {
                const [a, b] = [parts[i], parts[j]];
                if (a.contains(b) || b.contains(a) || Boolean(dialog?.contains(a)) !== Boolean(dialog?.contains(b))) continue;
                const [p, q] = [box(a.getBoundingClientRect()), box(b.getBoundingClientRect())];
                const w = Math.min(p.right, q.right) - Math.max(p.left, q.left);
                const h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
                if (w > 0.5 && h > 0.5) faults.push(`${name(a)} overlaps ${name(b)}`);
            }
        }
        const conclusion = document.getElementById('ConclusionBox');
        const frame = box(conclusion.getBoundingClientRect());
        const below = { ...frame, top: box(conclusion.querySelector('legend').getBoundingClientRect()).bottom };
        if (!within(textBox(document.getElementById('ConclusionLabel')), below)) faults.push('the conclusion stands out of its box');
        for (const caption of document.querySelectorAll('#Form1 fieldset > label')) {
            if (!within(textBox(caption), box(caption.parentElement.getBoundingClientRect()))) faults.push(`${name(caption)} stands out of its group`);
        }
        const root = document.documentElement;
        if (root.scrollWidth > root.clientWidth + 1) faults.push(`the page is ${root.scrollWidth} wide in ${root.clientWidth}`);
        return faults;
    });

// The pixels of a PNG that the browsers' screenshots give (8 bits, RGB or RGBA, not interlaced):
// {width, height, at(x, y) -> [r, g, b]}.
export function pixels(png) {
    let width = 0;
    let height = 0;
    let channels = 0;
    const data = [];
    for (let at = 8; at < png.length; ) {
        const length = png.readUInt32BE(at);
        const kind = png.toString('latin1', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.equal(body[8], 8, 'bit depth');
            channels = { 2: 3, 6: 4 }[body[9]];
            assert.ok(channels && body[12] === 0, 'colour type or interlace');
        } else if (kind === 'IDAT') data.push(body);
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const out = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        for (let i = 0; i < stride; i++) {
            const x = raw[y * (stride + 1) + 1 + i];
            const a = i >= channels ? out[y * stride + i - channels] : 0;
            const b = y > 0 ? out[(y - 1) * stride + i] : 0;
            const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
            const p = a + b - c;
            const paeth =
                Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
            const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
            out[y * stride + i] = (x + predicted) & 0xff;
        }
    }
    return {
        width,
        height,
        at: (x, y) => [...out.subarray(y * stride + x * channels, y * stride + x * channels + 3)],
    };
}

// The contrast ratio of two sRGB colours, [r, g, b] of 0-255, as WCAG defines it.
export function contrast(one, two) {
    const luminance = ([r, g, b]) => {
        const lin = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const [hi, lo] = [luminance(one), luminance(two)].sort((a, b) => b - a);
    return (hi + 0.05) / (lo + 0.05);
}
