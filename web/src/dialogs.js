// The page's modal boxes, each a <dialog> of the page shown modally: while one is open the window
// takes no input, and when it closes the focus goes back where it was. Each function resolves once
// its box has closed.

const $ = (id) => document.getElementById(id);

// Whether a box is open: while one is, the window behind it takes no keys or presses.
export const boxOpen = () => document.querySelector('dialog[open]') !== null;

// CR LF breaks the lines of the program's texts; on screen a line feed does.
export const screenText = (text) => text.replace(/\r\n?/g, '\n');

// The close of each open box. Closing settles the box's promise in the same task, so what waits for
// the answer (a refused field's previous value, the focus) is in place before the next event; the
// browser's own close event would come a task later.
const closers = new Map();

function closeBox(dialog) {
    closers.get(dialog)?.();
}

// The controls of a box that Tab visits, in their order.
const tabStops = (dialog) =>
    [...dialog.querySelectorAll('button, textarea, input')].filter((e) => e.tabIndex >= 0 && !e.disabled);

// A box keeps the keyboard until it closes: Tab and Shift+Tab go round its own controls, and a key
// held down since before the box opened answers nothing in it, so that the repeats of the Enter that
// opened a box cannot close it again.
function keepKeys(dialog) {
    const pressedHere = new Set();
    const down = (event) => {
        if (!event.repeat) pressedHere.add(event.code);
        else if (!pressedHere.has(event.code)) {
            event.preventDefault();
            event.stopPropagation();
            return;
        }
        if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
        event.preventDefault();
        event.stopPropagation();
        const stops = tabStops(dialog);
        if (stops.length === 0) return;
        const i = stops.indexOf(document.activeElement);
        const next = i < 0 ? 0 : (i + (event.shiftKey ? -1 : 1) + stops.length) % stops.length;
        stops[next].focus();
    };
    const up = (event) => pressedHere.delete(event.code);
    // On the document, so that the keys reach the box wherever the focus is.
    document.addEventListener('keydown', down, true);
    document.addEventListener('keyup', up, true);
    return () => {
        document.removeEventListener('keydown', down, true);
        document.removeEventListener('keyup', up, true);
    };
}

// Shows a box modally. onEscape(close) is its cancel, which Esc and the close box run; focus: the
// control that has the keyboard first.
function showModal(dialog, { onEscape, focus }) {
    return new Promise((resolve) => {
        const closeBoxButton = dialog.querySelector('.closebox');
        const onCancel = (event) => {
            // Esc: the box decides; the browser does not close it by itself.
            event.preventDefault();
            onEscape(close);
        };
        let releaseKeys = () => {};
        const settle = () => {
            if (closers.get(dialog) !== close) return;
            closers.delete(dialog);
            dialog.removeEventListener('cancel', onCancel);
            dialog.removeEventListener('close', settle);
            releaseKeys();
            if (closeBoxButton) closeBoxButton.onclick = null;
            resolve();
        };
        const close = () => {
            if (dialog.open) dialog.close();
            settle();
        };
        closers.set(dialog, close);
        dialog.addEventListener('cancel', onCancel);
        dialog.addEventListener('close', settle);
        releaseKeys = keepKeys(dialog);
        if (closeBoxButton) closeBoxButton.onclick = () => onEscape(close);
        dialog.showModal();
        if (focus) focus.focus();
    });
}

function okBox(kind, caption, text) {
    const dialog = $('MessageBox');
    dialog.className = 'box ' + kind;
    $('MessageCaption').textContent = caption;
    $('MessageText').textContent = screenText(text);
    const ok = $('MessageOk');
    ok.onclick = () => closeBox(dialog);
    // OK is the default button and answers Esc too.
    return showModal(dialog, { onEscape: (close) => close(), focus: ok });
}

// The box of a refused entry, of the guard of a run, and the Copy command's confirmation.
export function messageDlg(text, type) {
    return type === 'error' ? okBox('error', 'エラー', text) : okBox('information', '情報', text);
}

// The general error display: captioned with the program's title, the message as the engine gave it.
export function generalError(message) {
    return okBox('error', '平均値の差の検定', message);
}

// Where the browser refuses the clipboard: the report, selected, ready for Ctrl+C. Copying it whole
// copies the report itself, with its CR LF line breaks, which a text box would turn into LF.
export function copyBox(report) {
    const dialog = $('CopyBox');
    const text = $('CopyText');
    text.value = screenText(report);
    text.oncopy = (event) => {
        if (text.selectionStart === 0 && text.selectionEnd === text.value.length) {
            event.clipboardData.setData('text/plain', report);
            event.preventDefault();
        }
    };
    $('CopyOk').onclick = () => closeBox(dialog);
    const shown = showModal(dialog, { onEscape: (close) => close(), focus: text });
    text.select();
    text.scrollTop = 0;
    return shown;
}

// The About box: OK, Enter, Esc and its close box close it.
export function aboutBox() {
    const dialog = $('AboutBox');
    const ok = $('BitBtn1');
    ok.onclick = () => closeBox(dialog);
    return showModal(dialog, { onEscape: (close) => close(), focus: ok });
}

// The box of a long calculation: how far its sums have come, and キャンセル; Esc and the close box
// cancel too.
export class ProgressBox {
    constructor(onCancel) {
        this.dialog = $('ProgressBox');
        this.bar = $('ProgressBar');
        this.onCancel = onCancel;
    }

    show() {
        if (this.dialog.open) return;
        $('CancelBtn').onclick = () => this.onCancel();
        this.closed = showModal(this.dialog, { onEscape: () => this.onCancel(), focus: $('CancelBtn') });
    }

    setProgress(done, toDo) {
        this.bar.value = toDo > 0 ? Math.floor((Math.min(done, toDo) * 1000) / toDo) : 0;
    }

    close() {
        closeBox(this.dialog);
        this.bar.value = 0;
        return this.closed;
    }
}
