// The page by mouse and by taps, in both browsers: menu items clicked on small and zoomed screens,
// edits that select their text when clicked or tapped into, the results' hints on a touch screen,
// and the way back from the help page on a phone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { alt, enterInputs, focus, inEachBrowser, openCalculator, pageUrl, tab, type, values } from './browser.mjs';

const Example = ['9', '48', '6', '11', '41', '5'];
const Phone = { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const settle = (ms = 150) => new Promise((resolve) => setTimeout(resolve, ms));
// A few frames of the page: a wheel's scroll and what a press set going are drawn by then.
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));
// What a command does shows: a box, or a call past the page.
const acted = (page) => page.waitForFunction(() => document.querySelector('dialog[open]') || self.commands.length > 0, { timeout: 5000 });
// A promise that fails with what was awaited if it has not settled within the time.
const within = (promise, ms, what) =>
    Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms))]);

// What the commands did, noted where they reach past the page: the help window they open, the
// clipboard they write, the tab they close.
function noteCommands() {
    self.commands = [];
    window.open = (url) => {
        self.commands.push(`help ${url}`);
        return { focus() {} };
    };
    window.close = () => self.commands.push('close');
    const write = navigator.clipboard.writeText.bind(navigator.clipboard);
    navigator.clipboard.writeText = (text) => {
        self.commands.push('copy');
        return write(text);
    };
}

// The centre of an element on the screen.
const centre = (page, id) =>
    page.$eval(`#${id}`, (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2, bottom: r.bottom };
    });

inEachBrowser((b) => {
    // Each item as a person clicks it: the wheel brings the menu bar into sight, a click opens the
    // menu, the pointer goes down from the title over the items above to the one wanted, then along
    // it (the wheel bringing it up where it lies below the screen), and presses and releases there.
    // Only that item's command runs, and the page moves only for the wheel.
    const screens = [
        { name: '400 % zoom (320 x 180)', viewport: { width: 320, height: 180, deviceScaleFactor: 4 } },
        { name: '320 x 256', viewport: { width: 320, height: 256, deviceScaleFactor: 1 } },
        { name: 'a desktop', viewport: { width: 800, height: 600, deviceScaleFactor: 1 } },
    ];
    const items = [
        { title: 'miFile', item: 'miFCalc', did: { box: 'エラー|標本数が少なすぎます。', commands: [] } },
        { title: 'miFile', item: 'miFCopyToClipboard', did: { box: '情報|クリップボードにコピーしました。', commands: ['copy'] } },
        { title: 'miHelp', item: 'miHContents', did: { box: null, commands: ['help help.html'] } },
        { title: 'miHelp', item: 'miHAbout', did: { box: 'バージョン情報|', commands: [] } },
        { title: 'miFile', item: 'miFExit', did: { box: null, commands: ['close'] } },
    ];
    for (const screen of screens) {
        test(`a click on a menu item runs that item at ${screen.name}`, async () => {
            const page = await openCalculator(b.browser, { viewport: screen.viewport, beforeLoad: noteCommands });
            const { height } = screen.viewport;
            const did = [];
            for (const row of items) {
                await page.mouse.move(10, 10);
                await page.mouse.wheel({ deltaY: -5000 });
                await frames(page);
                const title = await centre(page, row.title);
                // Moved there first: puppeteer's Firefox moves a pointer in steps from where it
                // last moved, not from where it last clicked.
                await page.mouse.move(title.x, title.y);
                await page.mouse.click(title.x, title.y);
                let item = await centre(page, row.item);
                if (item.bottom > height) {
                    await page.mouse.wheel({ deltaY: item.bottom - height + 8 });
                    await frames(page);
                    item = await centre(page, row.item);
                }
                const before = await page.evaluate(() => scrollY);
                await page.mouse.move(title.x, item.y, { steps: 6 });
                await page.mouse.move(item.x, item.y, { steps: 2 });
                await frames(page);
                assert.equal(await page.evaluate(() => scrollY), before, `${row.item}: the page scrolled under the pointer`);
                await page.mouse.down();
                await page.mouse.up();
                await acted(page);
                await frames(page);
                const seen = await page.evaluate(() => {
                    const box = document.querySelector('dialog[open]');
                    const text = box?.querySelector('#MessageText');
                    return { box: box ? `${box.querySelector('h2').textContent}|${text ? text.textContent : ''}` : null, commands: self.commands.splice(0) };
                });
                did.push({ item: row.item, ...seen });
                if (seen.box) {
                    await page.keyboard.press('Escape');
                    await page.waitForFunction(() => !document.querySelector('dialog[open]'));
                }
            }
            assert.deepEqual(
                did,
                items.map((row) => ({ item: row.item, ...row.did })),
            );
            await page.close();
        });
    }

    // The page moves between the press and the release (a wheel turned while the button is held):
    // the item pressed runs, not what came under the pointer.
    test('an item pressed runs when released in place, though the page scrolled meanwhile', async () => {
        const page = await openCalculator(b.browser, { viewport: screens[0].viewport, beforeLoad: noteCommands });
        await page.mouse.move(10, 10);
        await page.mouse.wheel({ deltaY: -5000 });
        await frames(page);
        const title = await centre(page, 'miFile');
        await page.mouse.move(title.x, title.y);
        await page.mouse.click(title.x, title.y);
        const item = await centre(page, 'miFCopyToClipboard');
        await page.mouse.move(title.x, item.y, { steps: 6 });
        await page.mouse.down();
        await page.mouse.wheel({ deltaY: 60 });
        await frames(page);
        assert.ok((await page.evaluate(() => scrollY)) > 0);
        await page.mouse.up();
        await acted(page);
        await frames(page);
        assert.deepEqual(await page.evaluate(() => self.commands), ['copy']);
        await page.close();
    });

    // A field shows "0" at the start: a click or a tap into it selects it, so that what is typed
    // replaces it, the field the window starts in too (on a phone it has no keyboard until tapped);
    // a second press in the field that has the focus puts the caret where it lands.
    const presses = [
        { name: 'a click', open: {}, press: (page, id) => page.click(`#${id}`) },
        { name: 'a tap', open: { viewport: Phone }, press: (page, id) => page.tap(`#${id}`) },
    ];
    for (const row of presses) {
        test(`${row.name} into an edit selects its text`, async () => {
            const page = await openCalculator(b.browser, row.open);
            await row.press(page, 'NSamples1');
            assert.deepEqual(await focus(page), { id: 'NSamples1', value: '0', selected: '0' });
            await type(page, '9');
            await row.press(page, 'Mean1Edit');
            assert.deepEqual(await focus(page), { id: 'Mean1Edit', value: '0', selected: '0' });
            await type(page, '-48');
            await row.press(page, 'NSamples2');
            await type(page, '11');
            await row.press(page, 'Mean1Edit');
            assert.equal((await focus(page)).selected, '-48');
            await type(page, '7');
            await row.press(page, 'Mean1Edit');
            assert.equal((await focus(page)).selected, '', 'a press in the focused edit selects nothing');
            await page.keyboard.press('End');
            await type(page, '5');
            await tab(page);
            assert.deepEqual(await values(page, ['NSamples1', 'Mean1Edit', 'NSamples2']), ['9', '75', '11']);
            assert.equal(await page.evaluate(() => document.querySelector('dialog[open]')), null);
            await page.close();
        });
    }

    // Just above the bar of commands an edit lies where a control taking the keyboard would be
    // scrolled clear of the bar: a tap there leaves the page where it is.
    test('a tap on an edit just above the bar of commands does not scroll the page', async () => {
        const page = await openCalculator(b.browser, { viewport: Phone });
        await page.evaluate(() => {
            const bar = document.getElementById('Commands').getBoundingClientRect();
            const edit = document.getElementById('Sd2Edit').getBoundingClientRect();
            window.scrollBy(0, edit.bottom - bar.top + 4);
        });
        await frames(page);
        const before = await page.evaluate(() => scrollY);
        await page.tap('#Sd2Edit');
        await frames(page);
        assert.deepEqual({ scrolled: await page.evaluate(() => scrollY), focus: (await focus(page)).id }, { scrolled: before, focus: 'Sd2Edit' });
        await page.close();
    });

    // A result's hint, which a touch screen has no tooltip for: a tap on the result shows it below
    // the result, clear of the result and of the row below, and it is the result's description.
    test('a tap on a result shows its hint below it', async () => {
        const page = await openCalculator(b.browser, { viewport: Phone });
        await enterInputs(page, Example);
        await tab(page);
        await alt(page, 'KeyR');
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        const hint = (id) =>
            page.evaluate((id) => {
                const edit = document.getElementById(id);
                const shown = [...document.querySelectorAll('.hint')].filter((e) => e.getClientRects().length > 0);
                const described = document.getElementById(edit.getAttribute('aria-describedby'))?.textContent;
                if (shown.length !== 1) return { shown: shown.map((e) => e.textContent), described };
                const range = document.createRange();
                range.selectNodeContents(shown[0]);
                const text = range.getBoundingClientRect();
                const next = edit.nextElementSibling.nextElementSibling.getBoundingClientRect(); // the next row's caption
                return {
                    shown: [shown[0].textContent],
                    described,
                    below: text.top >= edit.getBoundingClientRect().bottom && text.bottom <= next.top,
                };
            }, id);
        const titles = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.result')].map((e) => [e.id, e.title])));
        for (const id of ['FValueEdit', 'ProbFEdit', 'TValueEdit', 'DegFreeEdit']) {
            await page.tap(`#${id}`);
            assert.deepEqual(await hint(id), { shown: [titles[id]], described: titles[id], below: true }, id);
        }
        await page.tap('#NSamples1');
        assert.deepEqual((await hint('ProbTEdit')).shown, []);
        await page.close();
    });

    // The help page opens in a window of its own, with no history: its link goes back to the
    // calculator, closing the help; opened by itself, the link opens the calculator.
    test('the help page on a phone has a way back to the calculator', async () => {
        const page = await openCalculator(b.browser, { viewport: Phone });
        const created = new Promise((resolve) => b.browser.once('targetcreated', resolve));
        await page.tap('#HelpBtn');
        const help = await (await created).page();
        await help.waitForFunction(() => /help\.html/.test(location.href) && document.readyState === 'complete');
        await help.setViewport(Phone);
        const closed = new Promise((resolve) => help.once('close', resolve));
        await help.tap('.back a');
        await within(closed, 5000, 'help window closed');
        await page.bringToFront();
        assert.equal((await focus(page)).id, 'HelpBtn');

        const alone = await b.browser.newPage();
        await alone.setViewport(Phone);
        await alone.goto(pageUrl.replace(/index\.html$/, 'help.html'));
        const last = (await alone.$$('.back a')).at(-1);
        await Promise.all([alone.waitForNavigation(), last.tap()]);
        assert.equal(alone.url(), pageUrl);
        await alone.close();
        await page.close();
    });
});
