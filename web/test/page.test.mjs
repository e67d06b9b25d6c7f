// The web page driven as a person drives it, in headless Chromium and Firefox: typed inputs, Tab, clicks and
// keys, read back from the screen and the clipboard.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
    alt,
    answerBox,
    clipboard,
    enterInputs,
    focus,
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
    values,
} from './browser.mjs';

const Fields = ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'];
const NotCalculated = ['', '', '', '', '', '計算されていません。'];

// The desktop's report for the same typed texts and choices, from the native engine's report builder.
function desktopReport(inputs, level, twoSided, known) {
    return nativeReport(inputs, level, twoSided ? '2' : '1', known ? '1' : '0');
}

// Nothing but the page itself, from the folder it came from: no request to another host.
function assertOnlyOwnRequests(page, origin) {
    const foreign = page.requests.filter((url) => !url.startsWith(origin) && !/^(blob|data):/.test(url));
    assert.deepEqual(foreign, []);
}

inEachBrowser((b) => {

    describe('worked examples', () => {
        // Typed field by field with Tab and no select-all, the choices made by keyboard, then Calculate
        // and Copy clicked. The clipboard holds the desktop's report, CR LF and all.
        const examples = [
            { name: 'pooled t', inputs: ['9', '48', '6', '11', '41', '5'], level: '0.05', twoSided: true, known: false },
            { name: 'Welch t', inputs: ['10', '10', '1', '10', '12', '4'], level: '0.05', twoSided: true, known: false },
            { name: 'z, one-sided at 0.01', inputs: ['25', '52', '10', '25', '47', '10'], level: '0.01', twoSided: false, known: true },
        ];
        for (const example of examples) {
            test(example.name, async () => {
                const page = await openCalculator(b.browser);
                await enterInputs(page, example.inputs);
                await tab(page); // IsSdKnown
                if (example.known) await page.keyboard.press(' ');
                await tab(page); // SigLevel
                if (example.level === '0.01') await page.keyboard.press('ArrowDown');
                await tab(page); // KindOfTest
                if (!example.twoSided) await page.keyboard.press('ArrowDown');
                await page.click('#CalcBtn');
                await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
                await page.click('#CopyBtn');
                assert.equal(await answerBox(page), '情報|クリップボードにコピーしました。');
                const expected = desktopReport(example.inputs, example.level, example.twoSided, example.known);
                assert.equal(await clipboard(page), expected);
                assert.ok(expected.endsWith('です。\r\n'));
                assertOnlyOwnRequests(page, 'file://');
                assert.deepEqual(page.errors, []);
                await page.close();
            });
        }

        test('where the browser refuses the clipboard, the report is shown selected and copies whole', async () => {
            const page = await openCalculator(b.browser, {
                beforeLoad: () => {
                    navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
                    document.execCommand = () => false;
                },
            });
            await enterInputs(page, ['9', '48', '6', '11', '41', '5']);
            await page.click('#CalcBtn');
            await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
            await page.click('#CopyBtn');
            await page.waitForSelector('#CopyBox[open]');
            const expected = desktopReport(['9', '48', '6', '11', '41', '5'], '0.05', true, false);
            const shown = await page.$eval('#CopyText', (t) => ({
                focused: document.activeElement === t,
                selected: t.value.slice(t.selectionStart, t.selectionEnd),
            }));
            assert.deepEqual(shown, { focused: true, selected: expected.replaceAll('\r\n', '\n') });
            await page.keyboard.down('Control');
            await page.keyboard.press('KeyC', { commands: ['copy'] });
            await page.keyboard.up('Control');
            assert.equal(await clipboard(page), expected);
            await page.keyboard.press('Escape');
            assert.equal(await openBox(page), null);
            await page.close();
        });

        // The Clipboard API refuses, the copy command is allowed: the copy command's clipboard gets
        // the report, though a field's text is selected and would be what it copies by itself, and
        // though the clipboard held something else before.
        test('where the Clipboard API refuses, the copy command puts the report on the clipboard, not the selection', async () => {
            const page = await openCalculator(b.browser);
            await page.evaluate(async () => {
                await navigator.clipboard.writeText('held before');
                navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
            });
            await enterInputs(page, ['9', '48', '6', '11', '41', '5']);
            await tab(page);
            await alt(page, 'KeyR');
            await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
            await shiftTab(page);
            assert.deepEqual(await focus(page), { id: 'Sd2Edit', value: '5', selected: '5' });
            await alt(page, 'KeyC');
            assert.equal(await answerBox(page), '情報|クリップボードにコピーしました。');
            assert.equal(await clipboard(page), desktopReport(['9', '48', '6', '11', '41', '5'], '0.05', true, false));
            await page.close();
        });

        test('from a static web server as from disk', async () => {
            const server = await serve(site);
            const origin = server.origin;
            try {
                const page = await openCalculator(b.browser, { url: origin + '/' });
                await enterInputs(page, ['9', '48', '6', '11', '41', '5']);
                await page.keyboard.down('Alt');
                await page.keyboard.press('KeyR');
                await page.keyboard.up('Alt');
                // Alt+R works on the record as the checks left it: Sd2 is still 0 there, as on the desktop.
                assert.equal(await answerBox(page), '平均値の差の検定|0 による浮動小数点数除算.');
                await tab(page);
                await page.click('#CalcBtn');
                await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
                assert.equal((await results(page))[4], '0.0106616676096133');
                assertOnlyOwnRequests(page, origin);
                await page.close();
            } finally {
                server.close();
            }
        });
    });

    describe('field checks', () => {
        // Each row types into the fields, leaves one by Tab, Shift+Tab or a click, and finds the message,
        // the value put back, where the focus went and what is selected there.
        const rows = [
            {
                name: 'Tab from a size that is no integer',
                steps: async (page) => {
                    await type(page, '1.5');
                    await tab(page);
                },
                box: "エラー|'1.5' は整数ではありません",
                field: ['NSamples1', '0'],
                focus: { id: 'Mean1Edit', selected: '0' },
            },
            {
                name: 'Tab puts back the normal form of the last accepted value',
                steps: async (page) => {
                    await tab(page);
                    await type(page, '1.50');
                    await tab(page);
                    await shiftTab(page);
                    await type(page, 'abc');
                    await tab(page);
                },
                box: "エラー|'abc' は浮動小数点数ではありません",
                field: ['Mean1Edit', '1.5'],
                focus: { id: 'Sd1Edit', selected: '0' },
            },
            {
                name: 'Shift+Tab from an emptied size goes to the previous control',
                steps: async (page) => {
                    for (let i = 0; i < 3; i++) await tab(page);
                    await page.keyboard.press('Backspace');
                    await shiftTab(page);
                },
                box: "エラー|'' は整数ではありません",
                field: ['NSamples2', '0'],
                focus: { id: 'Sd1Edit', selected: '0' },
            },
            {
                name: 'a click on another edit, full-width digits read as ASCII',
                steps: async (page) => {
                    await type(page, '１x');
                    assert.equal((await values(page, ['NSamples1']))[0], '1x');
                    await page.click('#Mean2Edit');
                },
                box: "エラー|'1x' は整数ではありません",
                field: ['NSamples1', '0'],
                focus: { id: 'Mean2Edit', selected: '0' },
            },
            {
                name: 'a click on Calculate does not calculate',
                steps: async (page) => {
                    await enterInputs(page, ['9', '48', '6', '11', '41', 'x']);
                    await page.click('#CalcBtn');
                },
                box: "エラー|'x' は浮動小数点数ではありません",
                field: ['Sd2Edit', '0'],
                focus: { id: 'CalcBtn', selected: null },
                after: async (page) => {
                    assert.deepEqual(await results(page), NotCalculated);
                    // The second click calculates, with the value put back.
                    await page.click('#CalcBtn');
                    assert.equal(await answerBox(page), '平均値の差の検定|0 による浮動小数点数除算.');
                },
            },
            {
                name: 'a click on the check box leaves it as it was',
                steps: async (page) => {
                    for (let i = 0; i < 4; i++) await tab(page);
                    await type(page, '1e400');
                    await page.click('#IsSdKnown');
                },
                box: 'エラー|浮動小数点数のオーバーフロー',
                field: ['Mean2Edit', '0'],
                focus: { id: 'IsSdKnown', selected: null },
                after: async (page) => {
                    assert.equal(await page.$eval('#IsSdKnown', (e) => e.checked), false);
                    assert.equal(await page.$eval('#Label9', (e) => e.textContent), 'ｔ値');
                },
            },
        ];
        for (const row of rows) {
            test(row.name, async () => {
                const page = await openCalculator(b.browser);
                await row.steps(page);
                assert.equal(await answerBox(page), row.box);
                assert.equal((await values(page, [row.field[0]]))[0], row.field[1]);
                const now = await focus(page);
                assert.deepEqual({ id: now.id, selected: now.selected }, row.focus);
                if (row.after) await row.after(page);
                assert.equal(await openBox(page), null);
                await page.close();
            });
        }
    });

    describe('keyboard', () => {
        test('Tab visits the window in the desktop order and wraps; switched-off results drop out', async () => {
            const page = await openCalculator(b.browser);
            const visit = async (count) => {
                const seen = [];
                for (let i = 0; i < count; i++) {
                    await tab(page);
                    seen.push((await focus(page)).id);
                }
                return seen;
            };
            const order = [
                ...Fields.slice(1),
                'IsSdKnown', 'SigLevel', 'KindOfTest', 'CalcBtn', 'ExitBtn',
                'TValueEdit', 'DegFreeEdit', 'ProbTEdit', 'ProbFEdit', 'FValueEdit', 'HelpBtn', 'CopyBtn', 'NSamples1',
            ];
            assert.deepEqual(await visit(order.length), order);
            await page.click('#IsSdKnown');
            await page.focus('#CalcBtn');
            assert.deepEqual(await visit(5), ['ExitBtn', 'TValueEdit', 'ProbTEdit', 'HelpBtn', 'CopyBtn']);
            await page.close();
        });

        test('access keys act where the focus is and check nothing; the menu bar gives the keyboard back', async () => {
            const page = await openCalculator(b.browser);
            // 10 accepted in NSamples2; 10 typed into NSamples1 but not yet checked: Calculate sees 0.
            for (let i = 0; i < 3; i++) await tab(page);
            await type(page, '10');
            for (let i = 0; i < 3; i++) await shiftTab(page);
            await type(page, '10');
            await alt(page, 'KeyR');
            assert.equal(await answerBox(page), 'エラー|標本数が少なすぎます。');
            assert.deepEqual(await focus(page), { id: 'NSamples1', value: '10', selected: '' });

            // Copy by its access key copies the unchecked text as it stands.
            await type(page, 'x');
            await alt(page, 'KeyC');
            assert.equal(await answerBox(page), '情報|クリップボードにコピーしました。');
            assert.ok((await clipboard(page)).startsWith('標本数１\t10x\r\n'));

            // Alt+F opens File; Esc closes it, a second Esc gives the keyboard back with the text intact.
            await alt(page, 'KeyF');
            assert.equal((await focus(page)).id, 'miFCalc');
            await page.keyboard.press('Escape');
            assert.equal((await focus(page)).id, 'miFile');
            await page.keyboard.press('Escape');
            assert.equal((await focus(page)).value, '10x');
            // F10, then Enter on File and Enter on Execute: a menu command checks nothing either.
            await page.keyboard.press('F10');
            assert.equal((await focus(page)).id, 'miFile');
            await page.keyboard.press('Enter');
            await page.keyboard.press('Enter');
            assert.equal(await answerBox(page), 'エラー|標本数が少なすぎます。');
            assert.equal((await focus(page)).id, 'NSamples1');
            await page.close();
        });

        test('a pasted spreadsheet cell loses its line break, full-width text its width; several cells are one entry', async () => {
            const page = await openCalculator(b.browser);
            const paste = async (text) => {
                await page.evaluate((text) => navigator.clipboard.writeText(text), text);
                await page.keyboard.down('Control');
                await page.keyboard.press('KeyV', { commands: ['paste'] });
                await page.keyboard.up('Control');
            };
            await paste('９\r\n');
            await tab(page);
            await paste('48.5\n');
            assert.deepEqual(await values(page, ['NSamples1', 'Mean1Edit']), ['9', '48.5']);
            await tab(page);
            assert.equal(await openBox(page), null);
            await paste('６\r\n5\r\n');
            assert.deepEqual(await values(page, ['Sd1Edit']), ['6 5']);
            await tab(page);
            assert.equal(await answerBox(page), "エラー|'6 5' は浮動小数点数ではありません");
            assert.deepEqual(await values(page, ['Sd1Edit']), ['0']);
            await page.close();
        });

        test('F1 and Help open the help document; About closes on Enter; Exit ends the window', async () => {
            const page = await openCalculator(b.browser);
            // The help window's address; Esc closes it again, as the desktop's help viewer, so that the
            // calculator has the screen.
            const helpOpenedBy = async (action) => {
                const created = new Promise((resolve) => b.browser.once('targetcreated', resolve));
                await action();
                const target = await created;
                const help = await target.page();
                // Firefox makes the window at about:blank and then loads the document into it.
                await help.waitForFunction(() => /help\.html/.test(location.href) && document.readyState === 'complete');
                const url = help.url();
                const closed = new Promise((resolve) => help.once('close', resolve));
                // The window goes while the key is still down: the key's release finds no target.
                await help.keyboard.press('Escape').catch(() => {});
                await closed;
                await page.bringToFront();
                return url;
            };
            assert.match(await helpOpenedBy(() => page.keyboard.press('F1')), /\/help\.html#context-1$/);
            assert.match(await helpOpenedBy(() => page.click('#HelpBtn')), /\/help\.html$/);

            await page.click('#miHelp');
            await page.click('#miHAbout');
            assert.equal(await openBox(page), 'AboutBox');
            await page.keyboard.press('Enter');
            assert.equal(await openBox(page), null);

            // A tab with one page in its history may be closed by its page: Firefox lets it, and the
            // tab goes; Chromium refuses a tab that it did not open for a script, and the page says
            // that the program has ended.
            const closed = new Promise((resolve) => page.once('close', () => resolve('closed')));
            await page.click('#ExitBtn');
            const ended = page.waitForSelector('#Ended:not([hidden])').then(
                () => 'ended',
                () => closed,
            );
            assert.equal(await Promise.race([closed, ended]), b.kind === 'firefox' ? 'closed' : 'ended');
            if (b.kind !== 'firefox') {
                assert.equal(await page.$eval('#Form1', (e) => e.hidden), true);
                await page.close();
            }
        });
    });

    describe('long runs', () => {
        test('the progress box appears, Esc or キャンセル ends the run, and nothing changes', async () => {
            const page = await openCalculator(b.browser);
            await enterInputs(page, ['1000000000', '1', '1', '1000000000', '2', '1']);
            for (const cancel of ['Escape', 'button']) {
                await page.click('#CalcBtn');
                await page.waitForSelector('#ProgressBox[open]', { timeout: 5000 });
                // The page stays alive meanwhile: the bar moves.
                await page.waitForFunction(() => document.getElementById('ProgressBar').value > 0, { timeout: 10000 });
                if (cancel === 'Escape') await page.keyboard.press('Escape');
                else await page.click('#CancelBtn');
                await page.waitForFunction(() => !document.querySelector('dialog[open]'), { timeout: 2000 });
                assert.deepEqual(await results(page), NotCalculated);
                assert.equal((await focus(page)).id, 'CalcBtn');
                assert.equal(await page.evaluate(() => document.documentElement.classList.contains('busy')), false);
            }
            // The next run starts on a fresh worker and completes.
            await page.focus('#Mean1Edit');
            await shiftTab(page);
            await type(page, '9');
            for (let i = 0; i < 3; i++) await tab(page);
            await type(page, '11');
            await page.click('#CalcBtn');
            await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '', { timeout: 5000 });
            await page.close();
        });
    });

    describe('pictures', () => {
        // Saved for a person to look at: the window after a calculation, an error box, the About box, at
        // device scale 1 and 2, and the window on a phone's width.
        for (const scale of [1, 2]) {
            test(`at device scale ${scale}`, async () => {
                mkdirSync(pictures, { recursive: true });
                const page = await openCalculator(b.browser, { scale });
                await enterInputs(page, ['9', '48', '6', '11', '41', '5']);
                await page.click('#CalcBtn');
                await page.waitForFunction(() => document.getElementById('ProbTEdit').value !== '');
                await page.screenshot({ path: join(pictures, `window-x${scale}-${b.kind}.png`) });
                await page.click('#NSamples1', { clickCount: 3 });
                await type(page, '3000000000');
                await tab(page);
                await page.waitForSelector('dialog[open]');
                await page.screenshot({ path: join(pictures, `error-x${scale}-${b.kind}.png`) });
                await answerBox(page);
                await page.click('#miHelp');
                await page.click('#miHAbout');
                await page.screenshot({ path: join(pictures, `about-x${scale}-${b.kind}.png`) });
                await page.keyboard.press('Enter');
                await page.close();
            });
        }

        test('on a phone the window fits the screen width', async () => {
            mkdirSync(pictures, { recursive: true });
            const page = await b.browser.newPage();
            await page.emulate({
                viewport: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
                userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
            });
            await page.goto(new URL('index.html', 'file://' + site + '/').href);
            await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
            await page.tap('#Mean1Edit');
            await type(page, '48');
            await page.screenshot({ path: join(pictures, `phone-${b.kind}.png`) });
            const fits = await page.evaluate(() => document.getElementById('Form1').getBoundingClientRect().right <= window.innerWidth);
            assert.ok(fits);
            await page.close();
        });
    });
});
