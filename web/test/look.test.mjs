// What the page shows, in both browsers: focus marks that can be seen, forced colours, the language
// of the English texts, the help page, the layout on a phone, on its side and at 200 % zoom, and
// pictures of each for a person to look at.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
    alt,
    answerBox,
    clipboard,
    contrast,
    enterInputs,
    inEachBrowser,
    launch,
    layoutFaults,
    nativeReport,
    openCalculator,
    pageUrl,
    pictures,
    pixels,
    results,
    tab,
    type,
} from './browser.mjs';

const Example = ['9', '48', '6', '11', '41', '5'];
const Phone = { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PhoneAgent = 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Mobile';

const desktopReport = (inputs) => nativeReport(inputs, '0.05', '2', '0');

// The help page on a phone, as the calculator's Help opens it.
async function openHelp(browser) {
    const page = await browser.newPage();
    await page.setUserAgent(PhoneAgent);
    await page.setViewport(Phone);
    await page.goto(pageUrl.replace(/index\.html$/, 'help.html'));
    return page;
}

// The focused element's box on screen, and the size of what it shows inside its border.
const focusedBox = (page) =>
    page.evaluate(() => {
        const e = document.activeElement;
        const r = e.getBoundingClientRect();
        return { name: e.id || `${e.name}=${e.value}`, x: r.x, y: r.y, w: r.width, h: r.height, cw: e.clientWidth, ch: e.clientHeight };
    });

inEachBrowser((b) => {
    let dark;
    before(async () => {
        dark = await launch(b.kind, { dark: true });
    });
    after(async () => {
        await dark?.close();
    });

    // Every control that takes the keyboard, reached by keys: the window's Tab order, then the menu
    // titles and File's items. The pixels that change by at least 3:1 between the control with the
    // focus and without it must cover what a 2-pixel ring just inside the control would, within a
    // tenth (a ring drawn on fractional pixels loses some to smoothing). In both schemes.
    for (const scheme of ['light', 'dark']) {
        test(`every focus mark changes by 3:1 over at least a 2-pixel ring, in the ${scheme} scheme`, async () => {
            const page = await openCalculator(scheme === 'dark' ? dark : b.browser);
            const shot = (box) =>
                page.screenshot({
                    clip: { x: Math.floor(box.x) - 4, y: Math.floor(box.y) - 4, width: Math.ceil(box.w) + 8, height: Math.ceil(box.h) + 8 },
                });
            const marks = [];
            // focused: the box with the focus and its picture; then the key that moves the focus on,
            // and the same place again.
            const measure = async (moveOn, settle) => {
                if (settle) await settle();
                const box = await focusedBox(page);
                const focused = pixels(await shot(box));
                await moveOn();
                const unfocused = pixels(await shot(box));
                let changed = 0;
                for (let y = 0; y < focused.height; y++) {
                    for (let x = 0; x < focused.width; x++) {
                        if (contrast(focused.at(x, y), unfocused.at(x, y)) >= 3) changed++;
                    }
                }
                const ring = 4 * (box.cw + box.ch) - 16;
                marks.push({ name: box.name, changed, ring });
            };
            const press = (key) => () => page.keyboard.press(key);
            // An edit's text is selected when tabbed into: End takes the selection away, so that only
            // the mark is measured.
            const collapse = async () => {
                if (await page.evaluate(() => document.activeElement.type === 'text')) await page.keyboard.press('End');
            };
            for (let i = 0; i < 18; i++) await measure(press('Tab'), collapse);
            await alt(page);
            await measure(press('ArrowRight'));
            await measure(press('ArrowLeft'));
            await page.keyboard.press('Enter');
            for (let i = 0; i < 3; i++) await measure(press('ArrowDown'));
            const weak = marks.filter((m) => m.changed < 0.9 * m.ring);
            assert.deepEqual(weak, []);
            assert.equal(marks.length, 23);
            await page.close();
        });
    }

    // Puppeteer emulates forced colours in Chromium only; Firefox forces them by a setting of its
    // profile, which puppeteer's WebDriver BiDi cannot change once the browser runs.
    test('under forced colours a switched-off result edit is greyed', { skip: b.kind === 'firefox' && 'no forced colours' }, async () => {
        const page = await openCalculator(b.browser);
        const session = await page.createCDPSession();
        await session.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
        await enterInputs(page, Example);
        await tab(page);
        await page.keyboard.press(' '); // IsSdKnown: the F results and the degrees of freedom switch off
        const colours = await page.evaluate(() => {
            const probe = document.createElement('span');
            probe.style.color = 'GrayText';
            document.body.append(probe);
            const grey = getComputedStyle(probe).color;
            probe.remove();
            const colour = (id) => getComputedStyle(document.getElementById(id)).color;
            return { grey, FValueEdit: colour('FValueEdit'), DegFreeEdit: colour('DegFreeEdit'), TValueEdit: colour('TValueEdit') };
        });
        assert.equal(colours.FValueEdit, colours.grey);
        assert.equal(colours.DegFreeEdit, colours.grey);
        assert.notEqual(colours.TValueEdit, colours.grey);
        await page.close();
    });

    test('the English menu titles, items and About lines are marked as English', async () => {
        const page = await openCalculator(b.browser);
        const languages = await page.evaluate(() =>
            [...document.querySelectorAll('[role="menuitem"], #ProductName, #Copyright, #Comments')].map(
                (e) => `${e.textContent.trim()}: ${e.closest('[lang]').lang}`,
            ),
        );
        assert.equal(languages.length, 10);
        assert.deepEqual(
            languages.filter((l) => !l.endsWith(': en')),
            [],
        );
        await page.close();
    });

    test('the help page has a viewport, the icon, the page\'s fonts and one readable column on a phone', async () => {
        const page = await openHelp(b.browser);
        const seen = await page.evaluate(async () => {
            const icon = document.querySelector('link[rel~="icon"]');
            const body = getComputedStyle(document.body);
            const texts = [...document.querySelectorAll('p, li, dd, dt')];
            return {
                viewport: document.querySelector('meta[name="viewport"]')?.content,
                icon: await new Promise((resolve) => {
                    const picture = new Image();
                    picture.onload = () => resolve(picture.naturalWidth > 0);
                    picture.onerror = () => resolve(false);
                    picture.src = icon?.href ?? 'about:blank';
                }),
                font: body.fontFamily.includes('IPAPGothic'),
                smallest: Math.min(...texts.map((e) => parseFloat(getComputedStyle(e).fontSize))),
                wide: document.documentElement.scrollWidth - document.documentElement.clientWidth,
                column: Math.round(document.body.getBoundingClientRect().width) === document.documentElement.clientWidth,
            };
        });
        assert.deepEqual(seen, { viewport: 'width=device-width, initial-scale=1', icon: true, font: true, smallest: 16, wide: 0, column: true });
        await page.close();
    });

    // A phone held upright: the window in one column, text at 16 px or more, every control at least
    // 44 x 44 (a check box or radio button with its caption, which takes the tap too), and the
    // worked example done by taps and typing, copied as the desktop copies it.
    test('on a phone: one column, large text and controls, and the worked example by taps', async () => {
        mkdirSync(pictures, { recursive: true });
        const page = await openCalculator(b.browser, { viewport: Phone, agent: PhoneAgent });
        const layout = await page.evaluate(() => {
            const rect = (id) => document.getElementById(id).getBoundingClientRect();
            const controls = [...document.querySelectorAll('#Form1 input, #Form1 button, #MainMenu1 > li > [role="menuitem"]')];
            const small = controls
                .map((e) => {
                    const r = (e.type === 'radio' || e.type === 'checkbox' ? e.closest('label') : e).getBoundingClientRect();
                    return { name: e.id || e.value, w: Math.round(r.width), h: Math.round(r.height) };
                })
                .filter((c) => c.w < 44 || c.h < 44);
            const walker = document.createTreeWalker(document.getElementById('Form1'), NodeFilter.SHOW_TEXT);
            const sizes = new Set();
            for (let n = walker.nextNode(); n; n = walker.nextNode()) {
                if (n.textContent.trim() && n.parentElement.getClientRects().length) sizes.add(parseFloat(getComputedStyle(n.parentElement).fontSize));
            }
            return {
                small,
                smallestText: Math.min(...sizes),
                oneColumn: rect('NSamples2').top > rect('Sd1Edit').bottom && Math.abs(rect('NSamples2').left - rect('NSamples1').left) < 1,
                bar: rect('CalcBtn').bottom <= innerHeight && rect('CalcBtn').bottom > innerHeight - 80,
            };
        });
        assert.deepEqual(layout, { small: [], smallestText: 16, oneColumn: true, bar: true });
        await page.screenshot({ path: join(pictures, `phone-start-${b.kind}.png`) });

        for (const [i, id] of ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'].entries()) {
            // A tap selects the "0", which the number typed replaces.
            await page.tap(`#${id}`);
            await type(page, Example[i]);
        }
        await page.tap('#CalcBtn');
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        assert.equal((await results(page))[4], '0.0106616676096133');
        await page.tap('#CopyBtn');
        await page.waitForSelector('#MessageBox[open]');
        await page.screenshot({ path: join(pictures, `phone-copied-${b.kind}.png`) });
        await page.tap('#MessageOk');
        await page.waitForFunction(() => !document.querySelector('dialog[open]'));
        assert.equal(await clipboard(page), desktopReport(Example));
        await page.evaluate(() => document.getElementById('ConclusionBox').scrollIntoView({ block: 'center' }));
        await page.screenshot({ path: join(pictures, `phone-results-${b.kind}.png`) });
        assert.deepEqual(await layoutFaults(page), []);
        await page.close();
    });

    // Landscape on a phone, and 200 % zoom on two desktop screens (a zoomed page has half the CSS
    // pixels at twice the device scale): nothing cut, nothing overlapping, the page scrolls.
    const views = [
        { name: 'a phone on its side', viewport: { ...Phone, width: 740, height: 360 }, agent: PhoneAgent },
        { name: '200 % zoom of 1280 x 800', viewport: { width: 640, height: 400, deviceScaleFactor: 2 } },
        { name: '200 % zoom of 1024 x 768', viewport: { width: 512, height: 384, deviceScaleFactor: 2 } },
    ];
    for (const view of views) {
        test(`${view.name}: nothing cut, nothing overlapping`, async () => {
            const page = await openCalculator(b.browser, { viewport: view.viewport, agent: view.agent });
            await enterInputs(page, Example);
            await alt(page, 'KeyR');
            assert.equal(await answerBox(page), '平均値の差の検定|0 による浮動小数点数除算.');
            await tab(page);
            await alt(page, 'KeyR');
            await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
            assert.deepEqual(await layoutFaults(page), []);
            const file = view.name.replace(/[^a-z0-9]+/gi, '-');
            await page.screenshot({ path: join(pictures, `${file}-${b.kind}.png`), fullPage: true });
            // A box fits the screen too.
            await alt(page, 'KeyC');
            await page.waitForSelector('dialog[open]');
            const box = await page.$eval('dialog[open]', (d) => {
                const r = d.getBoundingClientRect();
                return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
            });
            assert.equal(box, true);
            await page.close();
        });
    }

    // The title bar's icon at each size and pixel density it is shown at: a picture drawn for that
    // size, a bitmap of exactly its pixels or a scalable one, never a smaller bitmap blown up.
    const iconViews = [
        { name: 'a desktop', viewport: { width: 800, height: 600, deviceScaleFactor: 1 } },
        { name: 'a desktop at scale 2', viewport: { width: 800, height: 600, deviceScaleFactor: 2 } },
        { name: 'a phone', viewport: Phone },
    ];
    for (const view of iconViews) {
        test(`the title bar's icon is drawn for its size on ${view.name}`, async () => {
            const page = await openCalculator(b.browser, { viewport: view.viewport });
            const icon = await page.$eval('.titlebar img', async (img) => {
                await img.decode();
                const shown = img.getBoundingClientRect().width * devicePixelRatio;
                const scalable = new URL(img.currentSrc).pathname.endsWith('.svg');
                return { drawnForItsSize: scalable || img.naturalWidth === Math.round(shown), cssSize: img.getBoundingClientRect().width };
            });
            assert.deepEqual(icon, { drawnForItsSize: true, cssSize: view.viewport === Phone ? 24 : 16 });
            await page.close();
        });
    }

    test('at desktop widths the window keeps the desktop layout', async () => {
        const page = await openCalculator(b.browser);
        const places = await page.evaluate(() => {
            const client = document.getElementById('Client').getBoundingClientRect();
            const at = (id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return [Math.round(r.left - client.left), Math.round(r.top - client.top), Math.round(r.width), Math.round(r.height)];
            };
            return { client: [Math.round(client.width), Math.round(client.height)], NSamples2: at('NSamples2'), CalcBtn: at('CalcBtn'), ConclusionBox: at('ConclusionBox') };
        });
        // The edit's box reaches 2 px past its 121 x 20 frame at 280, 56.
        assert.deepEqual(places, { client: [432, 404], NSamples2: [278, 54, 125, 24], CalcBtn: [264, 160, 67, 25], ConclusionBox: [216, 248, 193, 137] });
        await page.close();
    });
});
