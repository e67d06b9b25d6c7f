// The page as it starts, in both browsers: it says that it is starting until the window takes input,
// no key typed meanwhile is lost, and where no worker may start it calculates all the same.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { enterInputs, focus, inEachBrowser, openCalculator, pageUrl, pictures, results, serve, site, tab, type, values } from './browser.mjs';

const Fields = ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'];
const Example = ['9', '48', '6', '11', '41', '5'];
const ExampleResults = ['1.44', '0.289119731701092', '2.84869369397304', '18', '0.0106616676096133'];

const isReady = (page) => page.evaluate(() => document.documentElement.dataset.ready ?? null);

inEachBrowser((b) => {
    let server;
    before(async () => {
        server = await serve(site);
    });
    after(async () => {
        await server?.close();
    });

    // The engine held back on its way, as a slow network holds it: the page shows and says that it is
    // starting; the inputs typed meanwhile, with Tab and a slip put right by Backspace, are all
    // there once it is ready, each field checked as Tab left it.
    test('while the engine is on its way the page says so, and keeps every key typed', async () => {
        let arrive;
        server.holding = new Promise((resolve) => (arrive = resolve));
        const page = await b.browser.newPage();
        await page.setViewport({ width: 800, height: 600 });
        try {
            await page.goto(server.origin + '/');
            const starting = await page.$eval('#Starting', (e) => ({ shown: e.checkVisibility(), text: e.textContent, role: e.parentElement.getAttribute('role') }));
            assert.deepEqual(starting, { shown: true, text: '起動しています…', role: 'status' });
            assert.equal(await isReady(page), null);
            mkdirSync(pictures, { recursive: true });
            await page.screenshot({ path: join(pictures, `starting-${b.kind}.png`) });

            await type(page, '99');
            await page.keyboard.press('Backspace');
            for (const value of ['48', '6', '11', '41', '5']) {
                await tab(page);
                await type(page, value);
            }
            await tab(page);
            assert.equal(await isReady(page), null, 'the keys were typed before the page was ready');
            arrive();
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
            assert.equal(await page.$eval('#Starting', (e) => e.checkVisibility()), false);
            assert.deepEqual(await values(page, Fields), Example);
            assert.equal((await focus(page)).id, 'IsSdKnown');
            await page.click('#CalcBtn');
            await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
            assert.deepEqual((await results(page)).slice(0, 5), ExampleResults);
        } finally {
            server.holding = null;
            arrive();
            await page.close();
        }
    });

    // As a person types the moment the page appears: ten loads, from disk and from the server in
    // turn, typing as soon as the page's text is there.
    test('keys typed at once after each of ten loads all arrive', async () => {
        const page = await b.browser.newPage();
        try {
            for (let i = 0; i < 10; i++) {
                const url = i % 2 ? server.origin + '/' : pageUrl;
                await page.goto(url, { waitUntil: 'domcontentloaded' });
                await type(page, '12');
                await tab(page);
                await type(page, '-3');
                await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 20000 });
                const typed = await values(page, ['NSamples1', 'Mean1Edit']);
                assert.deepEqual({ load: i, typed, focus: (await focus(page)).id }, { load: i, typed: ['12', '-3'], focus: 'Mean1Edit' });
            }
        } finally {
            await page.close();
        }
    });

    test('where the browser allows no worker, the page calculates on its own engine', async () => {
        const page = await openCalculator(b.browser, {
            beforeLoad: () => {
                self.Worker = function Worker() {
                    throw new DOMException('no workers here', 'SecurityError');
                };
            },
        });
        await enterInputs(page, Example);
        await tab(page);
        await page.click('#CalcBtn');
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        assert.deepEqual((await results(page)).slice(0, 5), ExampleResults);
        assert.deepEqual(page.errors, []);
        await page.close();
    });
});
