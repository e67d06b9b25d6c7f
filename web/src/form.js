// The main window: six input fields, the three choices, the commands, the results and the conclusion.
// The engine decides every number, text and check; this module lays nothing out and computes
// nothing: it routes the user's keys and clicks the way the desktop window does.
//
// A field is checked only when the user moves the focus out of it within the window, by Tab,
// Shift+Tab or a press on another control; switching tabs, menus and access keys move no focus and
// check nothing. A press whose check refuses does nothing else: after the error box the focus is on
// the control the user went to, an edit's text selected, and the pressed control has not acted.
import { aboutBox, copyBox, generalError, messageDlg, ProgressBox, screenText } from './dialogs.js';
import { MenuBar } from './menu.js';

const ProgressDelay = 300; // milliseconds a run goes on before its box shows
const FieldNames = ['NSamples1', 'Mean1Edit', 'Sd1Edit', 'NSamples2', 'Mean2Edit', 'Sd2Edit'];
const ResultNames = ['FValueEdit', 'ProbFEdit', 'TValueEdit', 'DegFreeEdit', 'ProbTEdit'];
const InitialConclusion = '計算されていません。';

const $ = (id) => document.getElementById(id);
const checked = (group) => group.querySelector('input:checked');
const isTextInput = (e) => e instanceof HTMLInputElement && (e.type === 'text' || e.type === '');
// The buttons' access keys, Alt+R, Alt+C, Alt+H and Alt+X, by key code: the command each runs.
const AccessKeys = { KeyR: 'Calculate', KeyC: 'CopyToClip', KeyH: 'ShowHelp', KeyX: 'FormExit' };
const dialogOpen = () => document.querySelector('dialog[open]') !== null;

// The user's decimal separator, as the browser's language writes it; the engine takes its first
// character, and "." where the browser gives none.
function decimalSeparator() {
    try {
        return new Intl.NumberFormat().formatToParts(0.5).find((p) => p.type === 'decimal')?.value ?? '';
    } catch {
        return '';
    }
}

// Puts a text on the clipboard exactly: through the Clipboard API, or where a page has none (served
// over plain http from another machine) through the copy command. Answers whether it could.
async function writeClipboard(text) {
    try {
        await navigator.clipboard.writeText(text);
        return true;
    } catch {
        return copyExactly(text, () => document.execCommand('copy'));
    }
}

// Runs a copy command whose clipboard gets the text itself, CR LF included, whatever is selected.
function copyExactly(text, command) {
    const put = (event) => {
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
    };
    document.addEventListener('copy', put, true);
    try {
        return command() === true;
    } catch {
        return false;
    } finally {
        document.removeEventListener('copy', put, true);
    }
}

export class TForm1 {
    constructor(engine, calculation) {
        this.engine = engine;
        this.calculation = calculation;
        this.Form1 = $('Form1');
        this.Client = $('Client');
        for (const name of [...FieldNames, ...ResultNames]) this[name] = $(name);
        for (const name of ['IsSdKnown', 'SigLevel', 'KindOfTest', 'CalcBtn', 'HelpBtn', 'CopyBtn', 'ExitBtn']) {
            this[name] = $(name);
        }
        this.Label9 = $('Label9');
        this.ConclusionLabel = $('ConclusionLabel');
        // The conclusion as the engine wrote it, CR LF included: what Copy puts in the report.
        this.Conclusion = InitialConclusion;
        this.running = false;
        this.started = false;

        const guarded = (handler) => () => this.guarded(handler);
        this.menu = new MenuBar(
            $('MainMenu1'),
            {
                miFCalc: guarded(() => this.Calculate()),
                miFCopyToClipboard: guarded(() => this.CopyToClip()),
                miFExit: guarded(() => this.FormExit()),
                miHContents: guarded(() => this.ShowHelp()),
                miHAbout: guarded(() => this.miHAboutClick()),
            },
            () => this.help(0),
        );
        this.CalcBtn.addEventListener('click', guarded(() => this.Calculate()));
        this.CopyBtn.addEventListener('click', guarded(() => this.CopyToClip()));
        this.ExitBtn.addEventListener('click', guarded(() => this.FormExit()));
        this.HelpBtn.addEventListener('click', guarded(() => this.ShowHelp()));
        this.IsSdKnown.addEventListener('change', guarded(() => this.IsSdKnownClick()));
        $('RestartBtn').addEventListener('click', () => location.reload());

        for (const name of FieldNames) {
            const field = this[name];
            field.addEventListener('input', (event) => !event.isComposing && this.narrow(field));
            field.addEventListener('compositionend', () => this.narrow(field));
            field.addEventListener('paste', (event) => this.paste(field, event));
            field.addEventListener('focusout', (event) => this.focusLeft(field, event));
        }

        const capture = { capture: true };
        document.addEventListener('keydown', (e) => this.keyDown(e), capture);
        document.addEventListener('keyup', (e) => this.keyUp(e), capture);
        document.addEventListener('mousedown', (e) => this.mouseDown(e), capture);
        document.addEventListener('click', (e) => this.click(e), capture);
        for (const type of ['mouseup', 'dblclick', 'keypress', 'beforeinput', 'paste', 'contextmenu', 'touchstart']) {
            document.addEventListener(type, (e) => this.dropWhileRunning(e), capture);
        }

        this.readDecimalSeparator();
        window.addEventListener('languagechange', () => this.readDecimalSeparator());
    }

    // The window takes input once the engine and its worker are ready; the focus starts in
    // NSamples1 with its "0" selected, as if tabbed into.
    start() {
        this.started = true;
        this.Form1.setAttribute('aria-busy', 'false');
        this.enter(this.NSamples1);
    }

    readDecimalSeparator() {
        this.engine.setDecimalSeparator(decimalSeparator());
    }

    // Runs a command; an error it does not answer itself reaches the general error display.
    async guarded(handler) {
        try {
            await handler();
        } catch (error) {
            await generalError(errorText(error));
        }
    }

    // ---- Focus and the field checks ----

    isField(element) {
        return FieldNames.includes(element?.id) && this[element.id] === element;
    }

    // The controls in their Tab order; a switched-off result edit drops out, and a radio group is
    // entered at its chosen item.
    tabOrder() {
        return [
            ...FieldNames.map((n) => this[n]),
            this.IsSdKnown,
            checked(this.SigLevel),
            checked(this.KindOfTest),
            this.CalcBtn,
            this.ExitBtn,
            this.TValueEdit,
            this.DegFreeEdit,
            this.ProbTEdit,
            this.ProbFEdit,
            this.FValueEdit,
            this.HelpBtn,
            this.CopyBtn,
        ].filter((e) => !e.disabled);
    }

    neighbour(from, backwards) {
        const order = this.tabOrder();
        let i = order.indexOf(from);
        if (i < 0 && from?.type === 'radio') i = order.indexOf(checked(from.closest('fieldset')));
        if (i < 0) return order[0];
        return order[(i + (backwards ? -1 : 1) + order.length) % order.length];
    }

    // Gives a control the focus as Tab does: an edit gets its text selected, so typing replaces it.
    enter(element) {
        this.moving = true;
        try {
            element.focus();
            if (isTextInput(element)) element.select();
        } finally {
            this.moving = false;
        }
    }

    // The check of a field being left: null when it accepts, otherwise a promise that settles once
    // the error box has been answered and the field has its previous value back.
    check(field) {
        const answer = this.engine.checkField(field.id, field.value);
        if (answer.accepted) return null;
        return messageDlg(answer.message, 'error').then(() => {
            field.value = answer.restored;
        });
    }

    // Leaves the focused control for another, as Tab does, checking a field on the way out.
    async moveFocus(from, to) {
        const refusal = this.isField(from) ? this.check(from) : null;
        if (refusal) await refusal;
        this.enter(to);
    }

    // A press on a control moves the focus there; on a caption or the window's background it moves
    // nothing, as on the desktop.
    focusTargetOf(target) {
        const control = target.closest('input, button, label');
        if (!control || !this.Client.contains(control)) return null;
        if (control instanceof HTMLLabelElement) {
            const owned = control.control;
            return owned && !isTextInput(owned) && !owned.disabled ? owned : null;
        }
        return control.disabled ? null : control;
    }

    // A focus move that came neither by Tab nor by a press (a screen reader's, say) still checks the
    // field it leaves; the focus stays where it went.
    focusLeft(field, event) {
        if (this.moving || this.pressChecked === field || !this.started) {
            if (this.pressChecked === field) this.pressChecked = null;
            return;
        }
        const to = event.relatedTarget;
        if (!to || !this.Client.contains(to) || dialogOpen()) return;
        const refusal = this.check(field);
        if (refusal) refusal.then(() => this.enter(to));
    }

    // ---- Typing ----

    // Full-width digits, signs, point and exponent letters become ASCII as they are typed, so the
    // field shows and checks what will be read.
    narrow(field) {
        const text = field.value;
        const narrowed = this.engine.narrow(text);
        if (narrowed === text) return;
        // One character for one, so the cursor and the selection stay where they were.
        const { selectionStart: start, selectionEnd: end } = field;
        field.value = narrowed;
        field.setSelectionRange(start, end);
    }

    // A pasted cell comes with a line break, which goes; the breaks between several cells become
    // spaces, so the field shows all it holds, as the desktop's does.
    paste(field, event) {
        if (this.running || !event.clipboardData) return;
        event.preventDefault();
        const text = this.engine.entered(event.clipboardData.getData('text/plain'));
        if (!document.execCommand('insertText', false, text)) field.setRangeText(text, field.selectionStart, field.selectionEnd, 'end');
    }

    // ---- Keys and presses ----

    inWindow(target) {
        return this.Form1.contains(target) && !this.Form1.hidden;
    }

    // While a calculation runs the window takes no input: it is dropped, not queued. Esc cancels the
    // run, whether its box has shown yet or not.
    dropWhileRunning(event) {
        if (!this.running && this.started) return false;
        if ($('ProgressBox').contains(event.target)) return false;
        if (event.type === 'keydown' && event.key === 'Escape') this.calculation.cancel();
        event.preventDefault();
        event.stopPropagation();
        return true;
    }

    keyDown(event) {
        if (this.dropWhileRunning(event)) return;
        if (event.key !== 'Alt') this.altAlone = false;
        if (dialogOpen() || !this.inWindow(event.target) || this.menu.active) return;
        const handled = () => {
            event.preventDefault();
            event.stopPropagation();
        };
        const onlyAlt = event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
        const none = !event.altKey && !event.ctrlKey && !event.metaKey;

        if (event.key === 'F1' && none && !event.shiftKey) {
            handled();
            this.help(1);
        } else if (onlyAlt && event.code in AccessKeys) {
            // An access key runs its button's command where the focus is, checking nothing.
            handled();
            if (!event.repeat) this.accessKey(event.code);
        } else if (onlyAlt && event.code === 'KeyF') {
            handled();
            this.menu.open($('miFile'));
        } else if (event.key === 'Alt') {
            this.altAlone = !event.repeat;
        } else if (event.key === 'F10' && none && !event.shiftKey) {
            handled();
            this.menu.enter();
        } else if (event.key === 'Tab' && none) {
            handled();
            const from = document.activeElement;
            this.guarded(() => this.moveFocus(from, this.neighbour(from, event.shiftKey)));
        } else if (event.key === 'Enter' && event.repeat && event.target instanceof HTMLButtonElement) {
            // A held Enter presses a button once.
            handled();
        }
    }

    // Alt pressed and released alone gives the menu bar the keyboard, and takes it back again.
    keyUp(event) {
        if (this.dropWhileRunning(event)) return;
        if (this.menu.keyUp(event)) {
            event.preventDefault();
            return;
        }
        if (event.key === 'Alt' && this.altAlone && !dialogOpen() && this.inWindow(event.target)) {
            event.preventDefault();
            this.menu.enter();
        }
        this.altAlone = false;
    }

    accessKey(code) {
        this.guarded(() => this[AccessKeys[code]]());
    }

    mouseDown(event) {
        this.swallowClick = false;
        this.pressChecked = null;
        if (this.dropWhileRunning(event)) return;
        if (dialogOpen() || !this.Client.contains(event.target)) return;
        const target = this.focusTargetOf(event.target);
        const from = document.activeElement;
        if (!target) {
            // Captions and the background take no focus, and leave it where it is.
            event.preventDefault();
            return;
        }
        if (target === from || !this.isField(from)) return;
        const refusal = this.check(from);
        if (!refusal) {
            this.pressChecked = from;
            return;
        }
        // Refused: the press moves the focus, after the error box, and does nothing else.
        event.preventDefault();
        this.swallowClick = true;
        refusal.then(() => {
            this.swallowClick = false;
            this.enter(target);
        });
    }

    click(event) {
        if (this.dropWhileRunning(event)) return;
        const label = event.target.closest?.('label');
        if (label && this.Client.contains(label) && label.control && isTextInput(label.control)) {
            event.preventDefault(); // a caption does not move the focus to its edit
        }
        if (this.swallowClick && !dialogOpen()) {
            event.preventDefault();
            event.stopPropagation();
            this.swallowClick = false;
        }
    }

    // ---- Commands ----

    // The run works on a copy of the record in the worker; the window takes no input meanwhile. Only
    // a run that ends is committed: a completed one with its results, a failed one with the steps it
    // completed. A cancelled one changes nothing.
    async Calculate() {
        if (this.running) return;
        const record = this.engine.saveRecord();
        const choices = {
            level: checked(this.SigLevel).value,
            twoSided: checked(this.KindOfTest) === this.KindOfTest.querySelector('input'),
            sdKnown: this.IsSdKnown.checked,
        };
        this.running = true;
        document.documentElement.classList.add('busy');
        const box = new ProgressBox(() => this.calculation.cancel());
        const timer = setTimeout(() => box.show(), ProgressDelay);
        let result;
        try {
            result = await this.calculation.run(record, choices, (done, toDo) => box.setProgress(done, toDo));
        } finally {
            clearTimeout(timer);
            await box.close();
            this.running = false;
            document.documentElement.classList.remove('busy');
        }
        switch (result.outcome) {
            case 'cancelled':
                return;
            case 'guard':
                await messageDlg(result.message, 'error');
                return;
            case 'failed':
                this.engine.loadRecord(result.record);
                await generalError(result.message);
                return;
            case 'completed':
                this.engine.loadRecord(result.record);
                this.ShowResults();
                return;
            default:
                throw new Error(result.message);
        }
    }

    ShowResults() {
        const texts = this.engine.resultTexts();
        if (texts.FValue !== null) this.FValueEdit.value = texts.FValue;
        if (texts.ProbF !== null) this.ProbFEdit.value = texts.ProbF;
        this.TValueEdit.value = texts.TValue;
        if (texts.DegFree !== null) this.DegFreeEdit.value = texts.DegFree;
        this.ProbTEdit.value = texts.ProbT;
        this.Conclusion = texts.Conclusion;
        this.ConclusionLabel.textContent = screenText(texts.Conclusion);
    }

    // The report of the texts the window shows now, byte for byte the desktop's. Where the browser
    // refuses the clipboard, the report is shown selected, ready for Ctrl+C.
    async CopyToClip() {
        const report = this.engine.report({
            NSamples1: this.NSamples1.value,
            Mean1: this.Mean1Edit.value,
            Sd1: this.Sd1Edit.value,
            NSamples2: this.NSamples2.value,
            Mean2: this.Mean2Edit.value,
            Sd2: this.Sd2Edit.value,
            SigLevel: checked(this.SigLevel).value,
            KindOfTest: checked(this.KindOfTest).value,
            FValue: this.FValueEdit.value,
            ProbF: this.ProbFEdit.value,
            TLabel: this.Label9.textContent,
            TValue: this.TValueEdit.value,
            ProbT: this.ProbTEdit.value,
            DegFree: this.DegFreeEdit.value,
            Conclusion: this.Conclusion,
        });
        if (!(await writeClipboard(report))) {
            await copyBox(report);
            return;
        }
        await messageDlg('クリップボードにコピーしました。', 'information');
    }

    ShowHelp() {
        this.help(0);
    }

    // The help document in a window of its own, at its contents or at a topic.
    help(context) {
        const url = 'help.html' + (context ? '#context-' + context : '');
        const viewer = window.open(url, 'meandiff-help');
        if (viewer) viewer.focus();
        else return messageDlg('ヘルプを開けませんでした。ブラウザーがポップアップを止めています。', 'information');
    }

    miHAboutClick() {
        return aboutBox();
    }

    // A page may close only a tab that a script opened; otherwise the program ends as a page can:
    // the window goes, nothing is kept, and the tab says so.
    FormExit() {
        window.close();
        setTimeout(() => {
            if (window.closed) return;
            this.Form1.hidden = true;
            $('Ended').hidden = false;
            $('RestartBtn').focus();
        }, 50);
    }

    IsSdKnownClick() {
        const known = this.IsSdKnown.checked;
        this.FValueEdit.disabled = known;
        this.ProbFEdit.disabled = known;
        this.Label9.textContent = known ? 'ｚ値' : 'ｔ値';
        this.TValueEdit.setAttribute('aria-label', this.Label9.textContent);
        this.DegFreeEdit.disabled = known;
    }
}
