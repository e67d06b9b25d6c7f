// The window's two layouts on every kind of screen, in both browsers: the desktop window where its
// texts fit its places; the reflowed one on narrow screens, on touch screens of any size, and where
// the user's text spacing needs more room. Either way nothing is cut or laid over anything else, the
// longest results show whole in their edits, and on a touch screen every target is at least
// 44 x 44, the boxes' close boxes included, with text at 16 px or more.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { alt, enterInputs, inEachBrowser, launch, layoutFaults, openBox, openCalculator, pageUrl, pictures, tab } from './browser.mjs';

// WCAG 1.4.12's text spacing, as the bookmarklets and extensions that people use set it.
const TextSpacing =
    '* { line-height: 1.5 !important; letter-spacing: 0.12em !important; word-spacing: 0.16em !important; } p { margin-bottom: 2em !important; }';
// The longest text a calculation gives (15 digits, a point, "E-" and three digits: the results are
// never negative), and the worked example with its 18-digit p value.
const Longest = { inputs: ['10', '0', '1', '10', '-1.23456789012345E-100', '1'], TValue: '2.76057772515453E-100' };
const Example = { inputs: ['9', '48', '6', '11', '41', '5'], TValue: '2.84869369397304' };
// The longest text the number texts can give at all, a sign before those 21 characters: written
// into every result edit as the page writes a result, each must show it whole.
const LongestText = '-1.23456789012345E-100';

const Screens = [
    { name: 'a desktop (800 x 600)', viewport: { width: 800, height: 600, deviceScaleFactor: 1 }, layout: 'desktop' },
    { name: 'a desktop (768 x 1024)', viewport: { width: 768, height: 1024, deviceScaleFactor: 1 }, layout: 'desktop' },
    { name: '200 % zoom (640 x 400)', viewport: { width: 640, height: 400, deviceScaleFactor: 2 }, layout: 'desktop' },
    { name: '400 % zoom (320 x 180)', viewport: { width: 320, height: 180, deviceScaleFactor: 4 }, layout: 'reflowed' },
    { name: '320 x 256', viewport: { width: 320, height: 256, deviceScaleFactor: 1 }, layout: 'reflowed' },
    { name: 'a phone (360 x 740)', viewport: { width: 360, height: 740, deviceScaleFactor: 3 }, touch: true, layout: 'reflowed' },
    { name: 'a phone on its side (740 x 360)', viewport: { width: 740, height: 360, deviceScaleFactor: 3 }, touch: true, layout: 'reflowed' },
    { name: 'a tablet (768 x 1024)', viewport: { width: 768, height: 1024, deviceScaleFactor: 2 }, touch: true, layout: 'reflowed' },
    { name: 'a tablet on its side (1024 x 768)', viewport: { width: 1024, height: 768, deviceScaleFactor: 2 }, touch: true, layout: 'reflowed' },
];

const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));

// Which layout the window shows: the second sample beside the first, or below it.
const layoutOf = (page) =>
    page.evaluate(() => {
        const [one, two] = ['NSamples1', 'NSamples2'].map((id) => document.getElementById(id).getBoundingClientRect());
        return Math.abs(one.top - two.top) < 1 && two.left > one.right ? 'desktop' : 'reflowed';
    });

// The keyboard in the first field, its text selected.
const fromTheStart = (page) =>
    page.evaluate(() => {
        const first = document.getElementById('NSamples1');
        first.focus();
        first.select();
    });

// Types an example from the first field on and calculates it.
async function calculate(page, example) {
    await fromTheStart(page);
    await enterInputs(page, example.inputs);
    await tab(page);
    await page.evaluate(() => (document.getElementById('ProbTEdit').value = ''));
    await alt(page, 'KeyR');
    await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
    await settle(page);
}

// The About box, opened by keys: Alt, over to Help, its last item.
async function openAbout(page) {
    await alt(page);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#AboutBox[open]');
}

// The page's targets where a tap can reach them now (an open box, or else the page) that are less
// than 44 x 44; a check box or radio button counts with its caption, which takes the tap too.
const smallTargets = (page) =>
    page.evaluate(() => {
        const area = document.querySelector('dialog[open]') ?? document;
        const targets = area.querySelectorAll(
            'button, input:not([type="radio"]):not([type="checkbox"]), textarea, [role="menuitem"], a[href], label:has(> input[type="radio"]), label:has(> input[type="checkbox"])',
        );
        return [...targets]
            .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden' && !e.disabled)
            .map((e) => ({ name: e.id || e.getAttribute('aria-label') || e.textContent.trim(), r: e.getBoundingClientRect() }))
            .filter(({ r }) => r.width < 44 || r.height < 44)
            .map(({ name, r }) => `${name} ${Math.round(r.width)} x ${Math.round(r.height)}`);
    });

// The smallest text the window shows.
const smallestText = (page) =>
    page.evaluate(() => {
        const walker = document.createTreeWalker(document.getElementById('Form1'), NodeFilter.SHOW_TEXT);
        let smallest = Infinity;
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            if (n.textContent.trim() && n.parentElement.getClientRects().length) {
                smallest = Math.min(smallest, parseFloat(getComputedStyle(n.parentElement).fontSize));
            }
        }
        return smallest;
    });

inEachBrowser((b) => {
    let touch;
    before(async () => {
        touch = await launch(b.kind, { touch: true });
    });
    after(async () => {
        await touch?.close();
    });

    // Each screen with the program's spacing and then with WCAG's text spacing: the layout, nothing
    // cut or overlapping in the window or the About box, and every digit of the longest results and
    // of the worked example in sight, the texts as the engine wrote them.
    for (const screen of Screens) {
        test(`${screen.name}: the ${screen.layout} layout, and with text spacing nothing cut or overlapping`, async () => {
            const page = await openCalculator(screen.touch ? touch : b.browser, { viewport: screen.viewport });
            const seen = [];
            const look = async (spacing) => {
                for (const example of [Longest, Example]) {
                    await calculate(page, example);
                    const TValue = await page.$eval('#TValueEdit', (e) => e.value);
                    seen.push({ spacing, example: example.TValue, layout: await layoutOf(page), TValue, faults: await layoutFaults(page) });
                }
                const cut = await page.evaluate((text) => {
                    const form = self.meandiffForm;
                    const edits = [...document.querySelectorAll('.result')];
                    const before = edits.map((e) => e.value);
                    for (const e of edits) e.value = text;
                    form.layout.update();
                    const cut = edits.filter((e) => e.scrollWidth > e.clientWidth).map((e) => e.id);
                    edits.forEach((e, i) => (e.value = before[i]));
                    form.layout.update();
                    return cut;
                }, LongestText);
                seen.push({ spacing, longest: cut });
                await openAbout(page);
                seen.push({ spacing, box: 'AboutBox', faults: await layoutFaults(page) });
                await page.keyboard.press('Escape');
            };
            await look('normal');
            await page.addStyleTag({ content: TextSpacing });
            await settle(page);
            await look('text spacing');
            if (screen.touch && b.kind === 'chromium') {
                mkdirSync(pictures, { recursive: true });
                const file = screen.name.replace(/[^a-z0-9]+/gi, '-');
                await page.screenshot({ path: join(pictures, `spacing-${file}-${b.kind}.png`), fullPage: true });
            }
            const expected = [];
            for (const [spacing, layout] of [
                ['normal', screen.layout],
                ['text spacing', 'reflowed'],
            ]) {
                for (const example of [Longest, Example]) expected.push({ spacing, example: example.TValue, layout, TValue: example.TValue, faults: [] });
                expected.push({ spacing, longest: [] }, { spacing, box: 'AboutBox', faults: [] });
            }
            assert.deepEqual(seen, expected);
            await page.close();
        });
    }

    // Every state a touch screen reaches: the window, each menu open, each box; every target at
    // least 44 x 44 and the window's text at 16 px or more.
    const touchScreens = Screens.filter((s) => ['a phone (360 x 740)', 'a tablet (768 x 1024)'].includes(s.name));
    for (const screen of touchScreens) {
        test(`${screen.name}: every target at least 44 x 44, the boxes' included`, async () => {
            // Firefox lets a page close a tab with one page in its history: the help page first, so
            // that 終了 ends the program in the page.
            const page = await openCalculator(touch, { viewport: screen.viewport, before: pageUrl.replace(/index\.html$/, 'help.html') });
            const small = {};
            const note = async (state) => {
                small[state] = await smallTargets(page);
            };
            await note('the window');
            small.text = await smallestText(page);
            for (const menu of ['KeyF', 'KeyH']) {
                await alt(page);
                await page.keyboard.press(menu === 'KeyF' ? 'Enter' : 'ArrowRight');
                if (menu === 'KeyH') await page.keyboard.press('Enter');
                await note(menu === 'KeyF' ? 'File' : 'Help');
                await page.keyboard.press('Escape');
                await page.keyboard.press('Escape');
            }
            await page.keyboard.type('x');
            await tab(page);
            await page.waitForSelector('#MessageBox[open]');
            await note('the error box');
            await page.keyboard.press('Enter');
            await alt(page, 'KeyC');
            await page.waitForSelector('#MessageBox[open]');
            await note('the copy confirmation');
            await page.keyboard.press('Enter');
            await page.evaluate(() => {
                navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
                document.execCommand = () => false;
            });
            await alt(page, 'KeyC');
            await page.waitForSelector('#CopyBox[open]');
            await note('the report to copy');
            await page.keyboard.press('Escape');
            await openAbout(page);
            await note('the About box');
            await page.keyboard.press('Escape');
            await fromTheStart(page);
            await enterInputs(page, ['1000000000', '1', '1', '1000000000', '2', '1']);
            await tab(page);
            await alt(page, 'KeyR');
            await page.waitForSelector('#ProgressBox[open]', { timeout: 5000 });
            await note('the progress box');
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => !document.querySelector('dialog[open]'));
            assert.equal(await openBox(page), null);
            await page.click('#ExitBtn');
            await page.waitForSelector('#Ended:not([hidden])');
            await note('the end');
            assert.deepEqual(small, {
                'the window': [],
                text: 16,
                File: [],
                Help: [],
                'the error box': [],
                'the copy confirmation': [],
                'the report to copy': [],
                'the About box': [],
                'the progress box': [],
                'the end': [],
            });
            await page.close();
        });
    }
});
