// The keyboard as a person uses it, in both browsers: the menu bar giving back the keys it has no use
// for, Alt held for another key, the boxes keeping the keyboard until they close, held keys,
// Shift+Tab round the window, Enter in the fields as their keyboards' key says, and pastes with line
// breaks inside.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
    alt,
    answerBox,
    engineText,
    enterInputs,
    focus,
    inEachBrowser,
    openBox,
    openCalculator,
    shiftTab,
    tab,
    type,
    values,
} from './browser.mjs';

// Where the focus is while a box is open: inside the box, and on which of its controls.
const focusInBox = (page) =>
    page.evaluate(() => {
        const box = document.querySelector('dialog[open]');
        const e = document.activeElement;
        return box && box.contains(e) ? e.id || e.tagName : `outside: ${e.id || e.tagName}`;
    });

const Example = ['9', '48', '6', '11', '41', '5'];
const Fields = ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'];

inEachBrowser((b) => {
    // "12", a stray Alt or F10, then more keys: the menu bar takes the keyboard, has no use for
    // them, and gives them to the field that had it.
    const strayRows = [
        { name: 'Alt, then a digit', menuKey: 'Alt', keys: '3', field: ['NSamples1', '123'] },
        { name: 'F10, then a digit', menuKey: 'F10', keys: '3', field: ['NSamples1', '123'] },
        { name: 'Alt, then a letter that is no title', menuKey: 'Alt', keys: 'x', field: ['NSamples1', '12x'] },
        { name: 'Alt, then a sign and a point', menuKey: 'Alt', keys: '-.5', field: ['NSamples1', '12-.5'] },
    ];
    for (const row of strayRows) {
        test(`a key the menu bar has no use for goes to the field: ${row.name}`, async () => {
            const page = await openCalculator(b.browser);
            await type(page, '12');
            if (row.menuKey === 'Alt') await alt(page);
            else await page.keyboard.press(row.menuKey);
            assert.equal((await focus(page)).id, 'miFile');
            await type(page, row.keys);
            assert.deepEqual(await focus(page), { id: row.field[0], value: row.field[1], selected: '' });
            assert.equal(await openBox(page), null);
            await page.close();
        });
    }

    // Alt held while another key is pressed is no Alt alone: its release leaves the keyboard where
    // it is, and the next key goes to the field, whichever of the two keys comes up first.
    const altWithKey = [
        { name: 'Q up before Alt', keys: ['down Alt', 'down KeyQ', 'up KeyQ', 'up Alt'] },
        { name: 'Alt up before Q', keys: ['down Alt', 'down KeyQ', 'up Alt', 'up KeyQ'] },
    ];
    for (const row of altWithKey) {
        test(`Alt down, Q, Alt up (${row.name}): the menu bar does not take the keyboard`, async () => {
            const page = await openCalculator(b.browser);
            await type(page, '12');
            for (const step of row.keys) {
                const [how, key] = step.split(' ');
                await page.keyboard[how](key);
            }
            assert.deepEqual(await focus(page), { id: 'NSamples1', value: '12', selected: '' });
            await type(page, '3');
            assert.deepEqual(await focus(page), { id: 'NSamples1', value: '123', selected: '' });
            assert.equal(await page.evaluate(() => document.querySelector('[aria-expanded="true"]')), null);
            await page.close();
        });
    }

    test('Tab after a stray Alt moves on from the field, checking it', async () => {
        const page = await openCalculator(b.browser);
        await type(page, '1.5');
        await alt(page);
        await tab(page);
        assert.equal(await answerBox(page), "エラー|'1.5' は整数ではありません");
        assert.deepEqual(await focus(page), { id: 'Mean1Edit', value: '0', selected: '0' });
        await page.close();
    });

    // Each box, opened as a person opens it: Tab and Shift+Tab go round its controls, and Esc closes
    // it (the progress box's Esc cancels the run).
    const boxes = [
        {
            name: 'the error box',
            open: async (page) => {
                await type(page, 'x');
                await tab(page);
            },
            box: 'MessageBox',
            stops: ['MessageOk'],
        },
        {
            name: 'the About box',
            open: async (page) => {
                await alt(page);
                await page.keyboard.press('ArrowRight');
                await page.keyboard.press('Enter');
                await page.keyboard.press('ArrowUp');
                await page.keyboard.press('Enter');
            },
            box: 'AboutBox',
            stops: ['BitBtn1'],
        },
        {
            name: 'the copy confirmation',
            open: (page) => alt(page, 'KeyC'),
            box: 'MessageBox',
            stops: ['MessageOk'],
        },
        {
            name: 'the report shown where the clipboard is refused',
            beforeLoad: () => {
                navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
                document.execCommand = () => false;
            },
            open: (page) => alt(page, 'KeyC'),
            box: 'CopyBox',
            stops: ['CopyText', 'CopyOk'],
        },
        {
            name: 'the progress box',
            open: async (page) => {
                await enterInputs(page, ['1000000000', '1', '1', '1000000000', '2', '1']);
                await tab(page);
                await alt(page, 'KeyR');
            },
            box: 'ProgressBox',
            stops: ['CancelBtn'],
        },
    ];
    for (const row of boxes) {
        test(`${row.name} keeps the keyboard until it closes, and Esc closes it`, async () => {
            const page = await openCalculator(b.browser, { beforeLoad: row.beforeLoad });
            await row.open(page);
            await page.waitForSelector(`#${row.box}[open]`, { timeout: 5000 });
            const seen = [await focusInBox(page)];
            for (let i = 0; i < row.stops.length + 1; i++) {
                await tab(page);
                seen.push(await focusInBox(page));
            }
            for (let i = 0; i < row.stops.length + 1; i++) {
                await shiftTab(page);
                seen.push(await focusInBox(page));
            }
            const n = row.stops.length;
            const expected = [0, ...Array.from({ length: n + 1 }, (_, i) => (i + 1) % n)];
            expected.push(...Array.from({ length: n + 1 }, (_, i) => (((expected.at(-1) - i - 1) % n) + n) % n));
            assert.deepEqual(seen, expected.map((i) => row.stops[i]));
            assert.equal(await openBox(page), row.box);
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => !document.querySelector('dialog[open]'), { timeout: 2000 });
            await page.close();
        });
    }

    // Enter held down on a button: its first press runs the command, whose box then opens; the
    // repeats that follow belong to no key pressed in the box, and leave it open.
    const held = [
        { name: 'コピー and its confirmation', presses: 1, box: '情報|クリップボードにコピーしました。' },
        { name: '計算 and the size guard', presses: 9, box: 'エラー|標本数が少なすぎます。' },
    ];
    for (const row of held) {
        test(`holding Enter on ${row.name} leaves the box open`, async () => {
            const page = await openCalculator(b.browser);
            // From NSamples1, Shift+Tab goes round to コピー and on backwards through the order.
            for (let i = 0; i < row.presses; i++) await shiftTab(page);
            await page.keyboard.down('Enter');
            await page.waitForSelector('dialog[open]', { timeout: 5000 });
            for (let i = 0; i < 5; i++) await page.keyboard.down('Enter'); // the key's repeats
            await page.keyboard.up('Enter');
            assert.equal(await answerBox(page), row.box);
            await page.close();
        });
    }

    test('Shift+Tab from the first control goes round to the last, with no box', async () => {
        const page = await openCalculator(b.browser);
        await shiftTab(page);
        assert.deepEqual(await focus(page), { id: 'CopyBtn', value: '', selected: null });
        await shiftTab(page);
        assert.equal((await focus(page)).id, 'HelpBtn');
        await tab(page);
        await tab(page);
        assert.deepEqual(await focus(page), { id: 'NSamples1', value: '0', selected: '0' });
        assert.equal(await openBox(page), null);
        await page.close();
    });

    // The keypad each field asks a phone for, and what its Enter key says.
    test('every field asks for its keypad and names its Enter key', async () => {
        const page = await openCalculator(b.browser);
        const fields = await page.evaluate(() =>
            [...document.querySelectorAll('.field')].map((e) => ({ id: e.id, inputMode: e.inputMode, enterKeyHint: e.enterKeyHint })),
        );
        assert.deepEqual(fields, [
            { id: 'NSamples1', inputMode: 'numeric', enterKeyHint: 'next' },
            { id: 'NSamples2', inputMode: 'numeric', enterKeyHint: 'next' },
            { id: 'Mean1Edit', inputMode: 'text', enterKeyHint: 'next' },
            { id: 'Mean2Edit', inputMode: 'text', enterKeyHint: 'next' },
            { id: 'Sd1Edit', inputMode: 'decimal', enterKeyHint: 'next' },
            { id: 'Sd2Edit', inputMode: 'decimal', enterKeyHint: 'done' },
        ]);
        await page.close();
    });

    // Enter where the key says "next" moves on as Tab does, checking the field; on the last field,
    // "done", it checks the field and lets the focus go, and Tab goes on from there. The worked
    // example typed with Enter alone calculates as typed with Tab.
    test('Enter moves on as Tab does, and on the last field checks it and lets the focus go', async () => {
        const page = await openCalculator(b.browser);
        for (const [i, value] of Example.entries()) {
            await type(page, value);
            await page.keyboard.press('Enter');
            if (i < Example.length - 1) assert.deepEqual(await focus(page), { id: Fields[i + 1], value: '0', selected: '0' });
        }
        assert.equal((await focus(page)).id, 'BODY');
        assert.equal(await openBox(page), null);
        await tab(page);
        assert.equal((await focus(page)).id, 'IsSdKnown');
        await alt(page, 'KeyR'); // checks nothing: Sd2Edit's 5 went through its check on Enter
        await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
        assert.equal(await page.$eval('#ProbTEdit', (e) => e.value), '0.0106616676096133');
        await page.close();
    });

    const refusedByEnter = [
        { name: 'a field whose key says next', tabs: 0, box: "エラー|'x' は整数ではありません", field: ['NSamples1', '0'], focus: 'Mean1Edit' },
        { name: 'the last field, whose key says done', tabs: 5, box: "エラー|'x' は浮動小数点数ではありません", field: ['Sd2Edit', '0'], focus: 'BODY' },
    ];
    for (const row of refusedByEnter) {
        test(`Enter on a refused entry in ${row.name}: the error, the value back, the focus on`, async () => {
            const page = await openCalculator(b.browser);
            for (let i = 0; i < row.tabs; i++) await tab(page);
            await type(page, 'x');
            await page.keyboard.press('Enter');
            assert.equal(await answerBox(page), row.box);
            assert.deepEqual(await values(page, [row.field[0]]), [row.field[1]]);
            assert.equal((await focus(page)).id, row.focus);
            await page.close();
        });
    }

    // The Enter that ends a word of an input method is the input method's, and moves nothing.
    test('the Enter of an input method stays in the field', async () => {
        const page = await openCalculator(b.browser);
        await type(page, '9');
        const stayed = await page.evaluate(() => {
            const field = document.activeElement;
            field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
            return document.activeElement === field;
        });
        assert.equal(stayed, true);
        assert.equal(await openBox(page), null);
        await page.close();
    });

    // Pasted with Ctrl+V from the clipboard, breaks of every kind inside: the field shows the engine's
    // text for the paste. A text field of the browser's own would drop CR and LF and keep U+2028 and
    // U+2029, so none of these rows comes out right unless the page applies the rule itself.
    test('a paste with line breaks inside gives the engine\'s text for it', async () => {
        const page = await openCalculator(b.browser);
        for (const pasted of ['1\u20282', '3\u20294\u2029', '5\r\n6\r\n', '7\r8\n9', '\u2028１\r\n']) {
            await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
            await page.keyboard.down('Control');
            await page.keyboard.press('KeyV');
            await page.keyboard.up('Control');
            const expected = engineText('entered', pasted);
            assert.ok(!/[\r\n\u2028\u2029]/.test(expected), expected);
            assert.deepEqual(await values(page, ['NSamples1']), [expected], JSON.stringify(pasted));
            await page.evaluate(() => document.getElementById('NSamples1').select());
        }
        await page.close();
    });
});
