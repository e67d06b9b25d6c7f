// The page as an app, in both browsers: installable, kept for use offline after the first visit,
// replaced by a new release whole, never a page of two releases, and offering a new release as
// soon as it is in the browser.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
    alt,
    answerBox,
    clipboard,
    enterInputs,
    inEachBrowser,
    nativeReport,
    openBox,
    openCalculator,
    pictures,
    results,
    serve,
    shiftTab,
    site,
    tab,
    type,
} from './browser.mjs';

const Example = ['9', '48', '6', '11', '41', '5'];
const release = join(dirname(fileURLToPath(import.meta.url)), '../release.mjs');
const workerSource = join(dirname(fileURLToPath(import.meta.url)), '../src/sw.js');

// Another release of the site in a folder of its own: the same files with one changed, sealed.
function anotherRelease(from, mark) {
    const folder = mkdtempSync(join(tmpdir(), 'meandiff-release-'));
    cpSync(from, folder, { recursive: true });
    appendFileSync(join(folder, 'help.css'), `/* ${mark} */\n`);
    const out = spawnSync(process.execPath, [release, folder, workerSource], { encoding: 'utf8' });
    assert.equal(out.status, 0, out.stderr);
    return folder;
}

// The release that serves the page, by the version its style and script are named with (two
// versions would show as two), once the service worker has taken the page over; and the releases
// that the browser keeps.
const servedRelease = (page) =>
    page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const versions = new Set([...document.querySelectorAll('[src*="?v="], [href*="?v="]')].map((e) => (e.src || e.href).split('?v=')[1]));
        return { page: [...versions].join(), cached: (await caches.keys()).sort() };
    });

const versionOf = (folder) => spawnSync('grep', ['-o', '"version":"[0-9a-f]*"', join(folder, 'sw.js')], { encoding: 'utf8' }).stdout.split('"')[3];

inEachBrowser((b) => {
    let server;
    const folders = [];
    before(async () => {
        server = await serve(site);
    });
    after(async () => {
        await server?.close();
        for (const folder of folders) rmSync(folder, { recursive: true, force: true });
    });

    // Chromium's own check, as its install button runs it. Firefox has no installable web apps and
    // no such check.
    test('Chromium finds the page installable', { skip: b.kind === 'firefox' && 'Firefox installs no web apps' }, async () => {
        const page = await openCalculator(b.browser, { url: server.origin + '/' });
        await page.evaluate(() => navigator.serviceWorker.ready);
        const session = await page.createCDPSession();
        const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const manifest = await session.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, []);
        const parsed = JSON.parse(manifest.data);
        assert.deepEqual(
            { short: parsed.short_name, display: parsed.display, icons: parsed.icons.map((i) => `${i.sizes} ${i.purpose}`) },
            { short: '平均値の差', display: 'standalone', icons: ['192x192 any', '512x512 any', '512x512 maskable'] },
        );
        await page.close();
    });

    // Served from a folder below the server's root, as a site often is: the manifest's start and
    // scope, resolved against the manifest's address as a browser resolves them, are that folder,
    // so that the installed app opens this calculator and keeps to it. Chromium's own reading of
    // the manifest says the same.
    test('the manifest starts and keeps the app in the site\'s own folder', async () => {
        const root = await serve(dirname(site));
        try {
            const folder = `${root.origin}/${basename(site)}/`;
            const page = await openCalculator(b.browser, { url: folder });
            const resolved = await page.evaluate(async () => {
                const link = document.querySelector('link[rel="manifest"]');
                const manifest = await (await fetch(link.href)).json();
                return { start: new URL(manifest.start_url, link.href).href, scope: new URL(manifest.scope, link.href).href };
            });
            assert.deepEqual(resolved, { start: folder, scope: folder });
            if (b.kind === 'chromium') {
                const session = await page.createCDPSession();
                const { manifest } = await session.send('Page.getAppManifest');
                assert.deepEqual({ start: manifest.startUrl, scope: manifest.scope }, { start: folder, scope: folder });
            }
            await page.close();
        } finally {
            await root.close();
        }
    });

    // Served once; then the browser offline and the server gone: a reload still opens the
    // calculator, which calculates and copies the worked example, and the help opens.
    test('offline after the first visit: the worked example calculates and copies', async () => {
        const offline = await serve(site);
        const page = await openCalculator(b.browser, { url: offline.origin + '/' });
        await page.evaluate(() => navigator.serviceWorker.ready);
        await offline.close();
        // puppeteer's offline mode is Chromium's; in Firefox the server's going is the test.
        if (b.kind === 'chromium') await page.setOfflineMode(true);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 20000 });
        await enterInputs(page, Example);
        await page.click('#CalcBtn');
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        assert.equal((await results(page))[4], '0.0106616676096133');
        await page.click('#CopyBtn');
        assert.equal(await answerBox(page), '情報|クリップボードにコピーしました。');
        assert.equal(await clipboard(page), nativeReport(Example, '0.05', '2', '0'));
        const help = await page.evaluate(async () => (await fetch('help.html')).ok);
        assert.equal(help, true);
        await page.close();
    });

    // A new release on the server: the open page stays whole on its own release while the new
    // one waits; the next page opened after the old one closed is the new release's, and the old
    // cache is gone. A server that hands out one file of yet another release mid-way gets no
    // release cached from it.
    test('a new release replaces the old one whole', async () => {
        const first = versionOf(site);
        let page = await openCalculator(b.browser, { url: server.origin + '/' });
        assert.deepEqual(await servedRelease(page), { page: first, cached: [`meandiff-${first}`] });

        const second = anotherRelease(site, 'second');
        folders.push(second);
        server.folder = second;
        await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.ready;
            await registration.update();
            const waiting = registration.installing || registration.waiting;
            if (waiting && waiting.state !== 'installed') {
                await new Promise((done) => waiting.addEventListener('statechange', () => waiting.state !== 'installing' && done()));
            }
        });
        // Reloaded, the page is still one release's: Chromium keeps it on the old one while it is
        // open, Firefox hands it to the new one at the reload, as it was the old one's only page.
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
        const reloaded = await servedRelease(page);
        if (b.kind === 'chromium') {
            assert.deepEqual(reloaded, { page: first, cached: [`meandiff-${first}`, `meandiff-${versionOf(second)}`].sort() });
        } else {
            assert.deepEqual(reloaded, { page: versionOf(second), cached: [`meandiff-${versionOf(second)}`] });
        }
        await page.close();

        page = await openCalculator(b.browser, { url: server.origin + '/' });
        await page.waitForFunction(
            async (version) => (await caches.keys()).join() === `meandiff-${version}`,
            { timeout: 10000 },
            versionOf(second),
        );
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
        assert.deepEqual(await servedRelease(page), { page: versionOf(second), cached: [`meandiff-${versionOf(second)}`] });

        // The third release's script swapped for the second's: its digest does not match.
        const third = anotherRelease(second, 'third');
        folders.push(third);
        cpSync(join(second, 'meandiff.js'), join(third, 'meandiff.js'));
        appendFileSync(join(third, 'meandiff.js'), '\n');
        server.folder = third;
        const outcome = await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.ready;
            await registration.update().catch(() => {});
            const installing = registration.installing;
            if (installing) await new Promise((done) => installing.addEventListener('statechange', () => installing.state === 'redundant' && done()));
            return { waiting: registration.waiting !== null, cached: (await caches.keys()).sort() };
        });
        assert.deepEqual(outcome, { waiting: false, cached: [`meandiff-${versionOf(second)}`] });
        await page.close();
    });

    // Release A served and taken; then B on the server. Brought back to the front, the page finds B,
    // and once B is in the browser whole a notice says so, in a status region, with a button that
    // Alt+U presses too. While a run goes on or a box is open it does nothing; then it reloads into
    // B at once, another tab of A open or not. Then C on the server: the next start finds it, and a
    // click on the button reloads into C.
    test('a new release is offered in a notice whose button reloads into it at once', async () => {
        const origin = await serve(site); // an origin of its own: no service worker from another test
        try {
            let page = await openCalculator(b.browser, { url: origin.origin + '/' });
            await page.evaluate(() => navigator.serviceWorker.ready);
            await page.reload();
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' && navigator.serviceWorker.controller);
            assert.equal(await page.$eval('#UpdateNotice', (e) => e.hidden), true);

            const other = await openCalculator(b.browser, { url: origin.origin + '/' }); // another tab of A
            // The checks of both starts over, with A still on the server: only coming back to the
            // front can find B.
            for (const tab of [page, other]) await tab.evaluate(async () => (await navigator.serviceWorker.ready).update());
            const second = anotherRelease(site, 'offered');
            folders.push(second);
            origin.folder = second;
            const blank = await b.browser.newPage(); // in front, out of the page's scope
            await blank.bringToFront();
            await page.bringToFront();
            await page.waitForSelector('#UpdateNotice:not([hidden])', { timeout: 10000 });
            const notice = await page.$eval('#UpdateNotice', (e) => ({
                status: e.closest('[role="status"]') !== null,
                text: e.querySelector('p').textContent,
                button: e.querySelector('button').getAttribute('aria-label'),
                keys: e.querySelector('button').getAttribute('aria-keyshortcuts'),
            }));
            assert.deepEqual(notice, { status: true, text: '新しいバージョンがあります。', button: '今すぐ更新', keys: 'Alt+U' });
            mkdirSync(pictures, { recursive: true });
            await page.screenshot({ path: join(pictures, `update-notice-${b.kind}.png`) });

            await enterInputs(page, ['1000000000', '1', '1', '1000000000', '2', '1']);
            await page.click('#CalcBtn');
            await page.waitForSelector('#ProgressBox[open]', { timeout: 5000 });
            await alt(page, 'KeyU');
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => !document.querySelector('dialog[open]'));
            await page.click('#miHelp');
            await page.click('#miHAbout');
            assert.equal(await openBox(page), 'AboutBox');
            await alt(page, 'KeyU');
            assert.equal(await openBox(page), 'AboutBox');
            assert.equal((await servedRelease(page)).page, versionOf(site));
            await page.keyboard.press('Escape');

            await Promise.all([page.waitForNavigation(), alt(page, 'KeyU')]);
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
            assert.deepEqual(await servedRelease(page), { page: versionOf(second), cached: [`meandiff-${versionOf(second)}`] });
            assert.equal(await page.$eval('#UpdateNotice', (e) => e.hidden), true);
            // The other tab keeps A whole, and says that B has taken over: a cancelled run's new
            // worker is A's, and the next run completes.
            await other.bringToFront();
            await other.waitForSelector('#UpdateNotice:not([hidden])', { timeout: 5000 });
            await enterInputs(other, ['1000000000', '1', '1', '1000000000', '2', '1']);
            await other.click('#CalcBtn');
            await other.waitForSelector('#ProgressBox[open]', { timeout: 5000 });
            await other.keyboard.press('Escape');
            await other.focus('#Mean1Edit');
            await shiftTab(other);
            await type(other, '9');
            for (let i = 0; i < 3; i++) await tab(other);
            await type(other, '11');
            await other.click('#CalcBtn');
            await other.waitForFunction(() => document.getElementById('ProbTEdit').value !== '', { timeout: 5000 });
            assert.equal((await servedRelease(other)).page, versionOf(site));
            await other.close();
            await blank.close();
            await page.bringToFront();

            const third = anotherRelease(second, 'started');
            folders.push(third);
            origin.folder = third;
            await page.reload();
            await page.waitForSelector('#UpdateNotice:not([hidden])', { timeout: 10000 });
            await Promise.all([page.waitForNavigation(), page.click('#UpdateBtn')]);
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
            assert.deepEqual(await servedRelease(page), { page: versionOf(third), cached: [`meandiff-${versionOf(third)}`] });
            await page.close();
        } finally {
            await origin.close();
        }
    });

    test('opened from disk, the page registers no service worker and works', async () => {
        const page = await openCalculator(b.browser);
        await enterInputs(page, Example);
        await tab(page);
        await page.click('#CalcBtn');
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        // Chromium refuses even the question from a page on disk.
        const registered = await page.evaluate(async () =>
            'serviceWorker' in navigator ? (await navigator.serviceWorker.getRegistrations().catch(() => [])).length : 0,
        );
        assert.equal(registered, 0);
        await page.close();
    });
});
