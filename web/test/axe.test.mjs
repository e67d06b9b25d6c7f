// axe-core's WCAG 2.2 AA rules in every state of the page, in both browsers and in the light and the
// dark scheme: no violation. What axe cannot decide by itself ("incomplete") is written to
// build-web/pictures/axe-BROWSER.json for a person to look at.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { alt, emulate, enterInputs, inEachBrowser, launch, openCalculator, pageUrl, pictures, shiftTab, tab } from './browser.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const Tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const Example = ['9', '48', '6', '11', '41', '5'];
const Phone = { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function axe(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async (tags) => {
        const found = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations', 'incomplete'] });
        const brief = (list) => list.map((r) => ({ id: r.id, nodes: r.nodes.map((n) => n.target.join(' ')), why: r.nodes[0]?.any[0]?.message ?? r.help }));
        return { violations: brief(found.violations), incomplete: brief(found.incomplete) };
    }, Tags);
}

const calculated = async (page) => {
    await enterInputs(page, Example);
    await tab(page);
    await alt(page, 'KeyR');
    await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
};

// The states, visited in a few journeys as a person would make them; each journey opens one page
// (open: its options) and goes from state to state (reach: from the state before).
const journeys = [
    {
        name: 'the window at work',
        states: [
            { name: 'start' },
            { name: 'open menu', reach: (page) => alt(page, 'KeyF') },
            {
                name: 'error box',
                reach: async (page) => {
                    await page.keyboard.press('Escape');
                    await page.keyboard.press('Escape');
                    await page.keyboard.type('x');
                    await tab(page);
                    await page.waitForSelector('#MessageBox[open]');
                },
            },
            {
                name: 'results',
                reach: async (page) => {
                    await page.keyboard.press('Enter');
                    await shiftTab(page);
                    await calculated(page);
                },
            },
            { name: 'z mode', reach: (page) => page.click('#IsSdKnown') },
            {
                name: 'copy confirmation',
                reach: async (page) => {
                    await alt(page, 'KeyC');
                    await page.waitForSelector('#MessageBox[open]');
                },
            },
            {
                name: 'About',
                reach: async (page) => {
                    await page.keyboard.press('Enter');
                    await page.click('#miHelp');
                    await page.click('#miHAbout');
                    await page.waitForSelector('#AboutBox[open]');
                },
            },
        ],
    },
    {
        name: 'a long run, then the end',
        // Firefox lets a page close a tab with one page in its history: the help page first, so
        // that 終了 ends the program in the page, as in Chromium's tabs.
        open: { before: pageUrl.replace(/index\.html$/, 'help.html') },
        states: [
            {
                name: 'progress',
                reach: async (page) => {
                    await enterInputs(page, ['1000000000', '1', '1', '1000000000', '2', '1']);
                    await tab(page);
                    await alt(page, 'KeyR');
                    await page.waitForSelector('#ProgressBox[open]', { timeout: 5000 });
                },
            },
            {
                name: 'ended',
                reach: async (page) => {
                    await page.keyboard.press('Escape');
                    await page.waitForFunction(() => !document.querySelector('dialog[open]'));
                    await page.click('#ExitBtn');
                    await page.waitForSelector('#Ended:not([hidden])');
                },
            },
        ],
    },
    {
        name: 'the clipboard refused',
        open: {
            beforeLoad: () => {
                navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
                document.execCommand = () => false;
            },
        },
        states: [
            {
                name: 'copy fallback',
                reach: async (page) => {
                    await calculated(page);
                    await alt(page, 'KeyC');
                    await page.waitForSelector('#CopyBox[open]');
                },
            },
        ],
    },
    { name: 'the help', help: true, states: [{ name: 'help' }] },
    {
        // As the page shows them: the starting note until the window is ready, and the notice of a
        // new release (start.test.mjs and app.test.mjs bring them about for real).
        name: "the page's own notes",
        states: [
            { name: 'starting', reach: (page) => page.evaluate(() => delete document.documentElement.dataset.ready) },
            {
                name: 'a new release offered',
                reach: (page) =>
                    page.evaluate(() => {
                        document.documentElement.dataset.ready = 'true';
                        document.getElementById('UpdateNotice').hidden = false;
                    }),
            },
        ],
    },
    {
        name: 'a phone',
        open: { viewport: Phone },
        states: [
            { name: 'phone layout' },
            { name: 'phone layout with results', reach: calculated },
            { name: 'a result\'s hint', reach: (page) => page.tap('#ProbFEdit') },
        ],
    },
];

// The scheme the page shows: whether it follows a dark one, and how light its background is (the
// window's, or the help page's), 0 for black to 1 for white.
const scheme = (page) =>
    page.evaluate(() => {
        const probe = document.getElementById('Form1') ?? document.documentElement;
        const [r, g, b] = getComputedStyle(probe).backgroundColor.match(/\d+/g).map(Number);
        return { dark: matchMedia('(prefers-color-scheme: dark)').matches, lightness: (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255 };
    });

inEachBrowser((b) => {
    const incomplete = {};
    let dark;
    before(async () => {
        dark = await launch(b.kind, { dark: true });
    });
    after(async () => {
        await dark?.close();
        mkdirSync(pictures, { recursive: true });
        writeFileSync(join(pictures, `axe-${b.kind}.json`), JSON.stringify(incomplete, null, 1) + '\n');
    });
    for (const journey of journeys) {
        for (const inDark of [false, true]) {
            const suffix = inDark ? ' in the dark scheme' : '';
            test(`no WCAG 2.2 AA violation in ${journey.name}${suffix}: ${journey.states.map((s) => s.name).join(', ')}`, async () => {
                const browser = inDark ? dark : b.browser;
                let page;
                if (journey.help) {
                    page = await browser.newPage();
                    await emulate(browser, page, { width: 800, height: 600 });
                    await page.goto(pageUrl.replace(/index\.html$/, 'help.html'));
                } else {
                    page = await openCalculator(browser, journey.open);
                }
                const shown = await scheme(page);
                assert.equal(shown.dark, inDark);
                assert.ok(inDark ? shown.lightness < 0.25 : shown.lightness > 0.75, `background lightness ${shown.lightness}`);
                const violations = {};
                for (const state of journey.states) {
                    await state.reach?.(page);
                    const found = await axe(page);
                    incomplete[state.name + suffix] = found.incomplete;
                    violations[state.name] = found.violations;
                }
                assert.deepEqual(violations, Object.fromEntries(journey.states.map((s) => [s.name, []])));
                await page.close();
            });
        }
    }
});
