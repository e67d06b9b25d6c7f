// The six input fields and the focus: the Tab order, the field checks as the focus leaves a field,
// and what typing and pasting put into a field. The engine decides every check and every character;
// this module decides only when a check runs and where the focus goes.
//
// A field is checked only when the user moves the focus out of it within the window, by Tab,
// Shift+Tab, Enter or a press on another control; switching tabs, menus and access keys move no
// focus and check nothing. A press whose check refuses does nothing else: after the error box the
// focus is on the control the user went to, an edit's text selected, and the pressed control has not
// acted. However an edit gets the focus, by Tab, a click or a tap, its text is selected, so that
// what is typed replaces it.
import { boxOpen, messageDlg } from './dialogs.js';

export const checked = (group) => group.querySelector('input:checked');
export const isTextInput = (e) => e instanceof HTMLInputElement && (e.type === 'text' || e.type === '');

export class Fields {
    // form: the window, whose controls these are.
    constructor(form) {
        this.form = form;
        this.moving = false;
        this.pressChecked = null;
        // The field that Enter left on "done", from where Tab goes on while nothing has the focus.
        this.leftByDone = null;
        // The field the window starts in, until the user types or presses anything: on a phone it
        // has the focus but no keyboard yet, and the tap that brings the keyboard selects its text
        // as a tap into any other field does.
        this.untouched = null;
        for (const name of form.description.inputFields) {
            const field = form[name];
            field.addEventListener('input', (event) => !event.isComposing && this.narrow(field));
            field.addEventListener('compositionend', () => this.narrow(field));
            field.addEventListener('paste', (event) => this.paste(field, event));
            field.addEventListener('focusout', (event) => this.focusLeft(field, event));
        }
        document.addEventListener('focusin', (event) => {
            this.leftByDone = null;
            if (event.target !== this.untouched) this.untouched = null;
        });
    }

    isField(element) {
        return this.form.description.inputFields.includes(element?.id) && this.form[element.id] === element;
    }

    // The controls in the form's Tab order; a switched-off result edit drops out, and a radio group
    // is entered at its chosen item.
    tabOrder() {
        return this.form.description.tabOrder
            .map((name) => this.form[name])
            .map((control) => (control instanceof HTMLFieldSetElement ? checked(control) : control))
            .filter((e) => !e.disabled);
    }

    neighbour(from, backwards) {
        if (from === document.body && this.leftByDone) from = this.leftByDone;
        const order = this.tabOrder();
        let i = order.indexOf(from);
        if (i < 0 && from?.type === 'radio') i = order.indexOf(checked(from.closest('fieldset')));
        if (i < 0) return order[0];
        return order[(i + (backwards ? -1 : 1) + order.length) % order.length];
    }

    // Gives a control the focus as Tab does: an edit gets its text selected, so typing replaces it.
    // how: the focus options (a press does not scroll the page).
    enter(element, how = undefined) {
        this.moving = true;
        this.leftByDone = null;
        try {
            element.focus(how);
            if (isTextInput(element)) element.select();
        } finally {
            this.moving = false;
        }
    }

    // The window starts with the focus in a field, its text selected.
    startIn(field) {
        this.enter(field);
        this.untouched = field;
    }

    // The check of a field being left: null when it accepts, otherwise a promise that settles once
    // the error box has been answered and the field has its previous value back.
    check(field) {
        const answer = this.form.engine.checkField(field.id, field.value);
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

    // Enter in a field does what the key of a phone's keyboard says: "next" moves on as Tab does,
    // checking the field; "done" checks it and lets the focus go, which puts the keyboard away.
    async enterPressed(field) {
        if (field.enterKeyHint !== 'done') {
            await this.moveFocus(field, this.neighbour(field, false));
            return;
        }
        const refusal = this.check(field);
        if (refusal) await refusal;
        if (document.activeElement !== field) return;
        this.moving = true;
        try {
            field.blur();
        } finally {
            this.moving = false;
        }
        this.leftByDone = field;
    }

    // A press is about to take the focus from a field: its check runs now, before the pressed
    // control reacts, and the focus move that follows checks nothing more. Answers as check() does.
    checkBeforePress(field) {
        const refusal = this.check(field);
        if (!refusal) this.pressChecked = field;
        return refusal;
    }

    forgetPress() {
        this.pressChecked = null;
    }

    // A press on a control moves the focus there; on a caption or the window's background it moves
    // nothing, as on the desktop.
    focusTargetOf(target) {
        const control = target.closest('input, button, label');
        if (!control || !this.form.Client.contains(control)) return null;
        if (control instanceof HTMLLabelElement) {
            const owned = control.control;
            return owned && !isTextInput(owned) && !owned.disabled ? owned : null;
        }
        return control.disabled ? null : control;
    }

    // A focus move that came neither by Tab nor by a press (a screen reader's, say) still checks the
    // field it leaves; the focus stays where it went.
    focusLeft(field, event) {
        if (this.moving || this.pressChecked === field || !this.form.started) {
            if (this.pressChecked === field) this.pressChecked = null;
            return;
        }
        const to = event.relatedTarget;
        if (!to || !this.form.Client.contains(to) || boxOpen()) return;
        const refusal = this.check(field);
        if (refusal) refusal.then(() => this.enter(to));
    }

    // Full-width digits, signs, point and exponent letters become ASCII as they are typed, so the
    // field shows and checks what will be read.
    narrow(field) {
        const text = field.value;
        const narrowed = this.form.engine.narrow(text);
        if (narrowed === text) return;
        // One character for one, so the cursor and the selection stay where they were.
        const { selectionStart: start, selectionEnd: end } = field;
        field.value = narrowed;
        field.setSelectionRange(start, end);
    }

    // A pasted cell comes with a line break, which goes; the breaks between several cells become
    // spaces, so the field shows all it holds, as the desktop's does.
    paste(field, event) {
        if (this.form.running || !event.clipboardData) return;
        event.preventDefault();
        const text = this.form.engine.entered(event.clipboardData.getData('text/plain'));
        if (!document.execCommand('insertText', false, text)) field.setRangeText(text, field.selectionStart, field.selectionEnd, 'end');
    }
}
