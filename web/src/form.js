// The main window: six input fields, the three choices, the commands, the results and the conclusion.
// The engine decides every number, text and check, and describes the form (its order, its report's
// texts, the texts it starts with, its timings); this module lays nothing out and computes nothing.
// It holds the window's controls and runs its commands; its fields and focus, and its keys and
// presses, are routed by the two helpers it owns.
import { writeClipboard } from './clipboard.js';
import { aboutBox, copyBox, generalError, messageDlg, ProgressBox, screenText } from './dialogs.js';
import { errorText } from './engine.js';
import { checked, Fields } from './fields.js';
import { KeyRouter } from './keys.js';
import { Layout } from './layout.js';
import { MenuBar } from './menu.js';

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
        this.description = engine.form();
        this.Form1 = $('Form1');
        this.Client = $('Client');
        for (const name of this.description.tabOrder) this[name] = $(name);
        this.Label9 = $('Label9');
        this.ConclusionLabel = $('ConclusionLabel');
        // The conclusion as the engine wrote it, CR LF included: what Copy puts in the report.
        this.Conclusion = this.description.initialConclusion;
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

    // The run works in the worker on the record's inputs, which go there with its request; the window
    // takes no input meanwhile. A completed run answers its results' texts; a cancelled one changes
    // nothing.
    async Calculate() {
        if (this.running) return;
        const request = this.engine.runRequest({
            level: checked(this.SigLevel).value,
            twoSided: checked(this.KindOfTest) === this.KindOfTest.querySelector('input'),
            sdKnown: this.IsSdKnown.checked,
        });
        this.running = true;
        document.documentElement.classList.add('busy');
        const box = new ProgressBox(() => this.calculation.cancel());
        const timer = setTimeout(() => box.show(), this.description.progressDelay);
        let result;
        try {
            result = await this.calculation.run(request, (done, toDo) => box.setProgress(done, toDo));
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
                await generalError(result.message);
                return;
            case 'completed':
                this.ShowResults(result.texts);
                return;
            default:
                throw new Error(result.message);
        }
    }

    // The run's texts; null where the test leaves a control as it was.
    ShowResults(texts) {
        if (texts.FValue !== null) this.FValueEdit.value = texts.FValue;
        if (texts.ProbF !== null) this.ProbFEdit.value = texts.ProbF;
        this.TValueEdit.value = texts.TValue;
        if (texts.DegFree !== null) this.DegFreeEdit.value = texts.DegFree;
        this.ProbTEdit.value = texts.ProbT;
        this.Conclusion = texts.Conclusion;
        this.ConclusionLabel.textContent = screenText(texts.Conclusion);
        this.layout.update();
    }

    // What a control shows, as the report reads it: an edit's text, a label's caption, a radio
    // group's chosen item, and the conclusion as the engine wrote it.
    shownText(name) {
        const control = this[name];
        if (control === this.ConclusionLabel) return this.Conclusion;
        if (control instanceof HTMLFieldSetElement) return checked(control).value;
        if (control instanceof HTMLLabelElement) return control.textContent;
        return control.value;
    }

    // The report of the texts the window shows now, byte for byte the desktop's. Where the browser
    // refuses the clipboard, the report is shown selected, ready for Ctrl+C.
    async CopyToClip() {
        const texts = Object.entries(this.description.reportTexts).map(([name, control]) => [name, this.shownText(control)]);
        const report = this.engine.report(Object.fromEntries(texts));
        if (!(await writeClipboard(report))) {
            await copyBox(report);
            return;
        }
        await messageDlg(this.description.copiedMessage, 'information');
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
        this.Label9.textContent = this.description.statisticLabels[known ? 'z' : 't'];
        this.TValueEdit.setAttribute('aria-label', this.Label9.textContent);
        this.DegFreeEdit.disabled = known;
    }
}
