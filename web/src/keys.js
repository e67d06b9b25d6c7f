// The window's keys and presses, routed as the desktop routes them: Tab and Shift+Tab through the
// window's own order, the access keys, F1, Alt and F10 for the menu bar, and a press that moves the
// focus only after the field it leaves has been checked. While a calculation runs the window takes
// no input at all.
import { boxOpen } from './dialogs.js';
import { isTextInput } from './fields.js';

// The buttons' access keys, Alt+R, Alt+C, Alt+H and Alt+X, by key code: the command each runs.
const AccessKeys = { KeyR: 'Calculate', KeyC: 'CopyToClip', KeyH: 'ShowHelp', KeyX: 'FormExit' };

export class KeyRouter {
    // form: the window, its commands and its menu bar; fields: its fields and focus.
    constructor(form, fields) {
        this.form = form;
        this.fields = fields;
        this.altAlone = false;
        this.swallowClick = false;

        const capture = { capture: true };
        document.addEventListener('keydown', (e) => this.keyDown(e), capture);
        document.addEventListener('keyup', (e) => this.keyUp(e), capture);
        document.addEventListener('mousedown', (e) => this.mouseDown(e), capture);
        document.addEventListener('click', (e) => this.click(e), capture);
        for (const type of ['mouseup', 'dblclick', 'keypress', 'beforeinput', 'paste', 'contextmenu', 'touchstart']) {
            document.addEventListener(type, (e) => this.dropWhileRunning(e), capture);
        }
    }

    // Keys with the focus nowhere (after Enter on the last field, say) are the window's too.
    inWindow(target) {
        return (this.form.Form1.contains(target) || target === document.body) && !this.form.Form1.hidden;
    }

    // While a calculation runs the window takes no input: it is dropped, not queued. Esc cancels the
    // run, whether its box has shown yet or not.
    dropWhileRunning(event) {
        if (!this.form.running && this.form.started) return false;
        if (document.getElementById('ProgressBox').contains(event.target)) return false;
        if (event.type === 'keydown' && event.key === 'Escape') this.form.calculation.cancel();
        event.preventDefault();
        event.stopPropagation();
        return true;
    }

    keyDown(event) {
        if (this.dropWhileRunning(event)) return;
        this.fields.untouched = null;
        if (event.key !== 'Alt') this.altAlone = false;
        const menu = this.form.menu;
        if (boxOpen() || !this.inWindow(event.target)) return;
        if (menu.active) {
            if (menu.keepsKey(event)) return;
            menu.leave();
        }
        const handled = () => {
            event.preventDefault();
            event.stopPropagation();
        };
        const onlyAlt = event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
        const none = !event.altKey && !event.ctrlKey && !event.metaKey;

        if (event.key === 'F1' && none && !event.shiftKey) {
            handled();
            this.form.help(1);
        } else if (onlyAlt && event.code in AccessKeys) {
            // An access key runs its button's command where the focus is, checking nothing.
            handled();
            if (!event.repeat) this.accessKey(event.code);
        } else if (onlyAlt && event.code === 'KeyF') {
            handled();
            menu.open(document.getElementById('miFile'));
        } else if (event.key === 'Alt') {
            this.altAlone = !event.repeat;
        } else if (event.key === 'F10' && none && !event.shiftKey) {
            handled();
            menu.enter();
        } else if (event.key === 'Tab' && none) {
            handled();
            const from = document.activeElement;
            this.form.guarded(() => this.fields.moveFocus(from, this.fields.neighbour(from, event.shiftKey)));
        } else if (event.key === 'Enter' && none && !event.shiftKey && this.fields.isField(event.target)) {
            // Not the Enter that ends a word of an input method, which belongs to the input method.
            if (event.isComposing || event.keyCode === 229) return;
            handled();
            const field = event.target;
            if (!event.repeat) this.form.guarded(() => this.fields.enterPressed(field));
        } else if (event.key === 'Enter' && event.repeat && event.target instanceof HTMLButtonElement) {
            // A held Enter presses a button once.
            handled();
        }
    }

    // Alt pressed and released alone gives the menu bar the keyboard, and takes it back again.
    keyUp(event) {
        if (this.dropWhileRunning(event)) return;
        if (this.form.menu.keyUp(event)) {
            event.preventDefault();
            return;
        }
        if (event.key === 'Alt' && this.altAlone && !boxOpen() && this.inWindow(event.target)) {
            event.preventDefault();
            this.form.menu.enter();
        }
        this.altAlone = false;
    }

    accessKey(code) {
        this.form.guarded(() => this.form[AccessKeys[code]]());
    }

    mouseDown(event) {
        this.swallowClick = false;
        this.fields.forgetPress();
        if (this.dropWhileRunning(event)) return;
        if (boxOpen() || !this.form.Client.contains(event.target)) return;
        const target = this.fields.focusTargetOf(event.target);
        const from = document.activeElement;
        if (!target) {
            // Captions and the background take no focus, and leave it where it is.
            event.preventDefault();
            return;
        }
        // An edit pressed into gets its text selected, as by Tab; the page stays where it is. A
        // press in the edit that has the focus puts the caret where it lands, but for the first
        // press in the field the window started in.
        const selects = isTextInput(target) && event.button === 0 && (target !== from || this.fields.untouched === target);
        this.fields.untouched = null;
        const refusal = target !== from && this.fields.isField(from) ? this.fields.checkBeforePress(from) : null;
        if (!refusal) {
            if (selects) {
                event.preventDefault();
                this.fields.enter(target, { preventScroll: true });
            }
            return;
        }
        // Refused: the press moves the focus, after the error box, and does nothing else.
        event.preventDefault();
        this.swallowClick = true;
        refusal.then(() => {
            this.swallowClick = false;
            this.fields.enter(target, { preventScroll: true });
        });
    }

    click(event) {
        if (this.dropWhileRunning(event)) return;
        const label = event.target.closest?.('label');
        if (label && this.form.Client.contains(label) && label.control && isTextInput(label.control)) {
            event.preventDefault(); // a caption does not move the focus to its edit
        }
        if (this.swallowClick && !boxOpen()) {
            event.preventDefault();
            event.stopPropagation();
            this.swallowClick = false;
        }
    }
}
