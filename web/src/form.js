// The main window: six input fields, the three choices, the commands, the results and the conclusion.
// The engine decides every number, text and check; this module lays nothing out and computes
// nothing. It holds the window's controls and runs its commands; its fields and focus, and its keys
// and presses, are routed by the two helpers it owns.
import { writeClipboard } from './clipboard.js';
import { aboutBox, copyBox, generalError, messageDlg, ProgressBox, screenText } from './dialogs.js';
import { errorText } from './engine.js';
import { checked, FieldNames, Fields, ResultNames } from './fields.js';
import { KeyRouter } from './keys.js';
import { Layout } from './layout.js';
import { MenuBar } from './menu.js';

const ProgressDelay = 300; // milliseconds a run goes on before its box shows
const InitialConclusion = '計算されていません。';

const $ = (id) => document.getElementById(id);

// The user's decimal separator, as the browser's language writes it; the engine takes its first
// character, and "." where the browser gives none.
function decimalSeparator() {
    try {
        return new Intl.NumberFormat().formatToParts(0.5).find((p) => p.type === 'decimal')?.value ?? '';
    } catch {
        return '';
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

        this.fields = new Fields(this);
        this.keys = new KeyRouter(this, this.fields);
        this.layout = new Layout(this);

        this.readDecimalSeparator();
        window.addEventListener('languagechange', () => this.readDecimalSeparator());
    }

    // The window takes input once the engine and its worker are ready; the focus starts in
    // NSamples1 with its "0" selected, as if tabbed into.
    start() {
        this.started = true;
        this.layout.update();
        this.Form1.setAttribute('aria-busy', 'false');
        this.fields.startIn(this.NSamples1);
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
        this.layout.update();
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
