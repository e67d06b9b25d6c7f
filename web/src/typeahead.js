// Keys typed while the page starts. A small script at the top of the page holds every key the window
// would take from the moment the page shows (self.meandiffTypeahead); once the window is ready they
// are played back in order, as if typed then: the window's own keys (Tab with its field check, the
// access keys, F1, the menu bar) through its key router, the rest as the browser would have taken
// them. A key that opens a box ends the playback: the keys after it were typed before the box was
// there to answer them.
import { boxOpen } from './dialogs.js';
import { isTextInput } from './fields.js';

// The held keys, and no more holding.
export function takeHeldKeys() {
    const held = self.meandiffTypeahead;
    if (!held) return [];
    removeEventListener('keydown', held.hold, true);
    self.meandiffTypeahead = null;
    return held.keys;
}

// What the browser does with a key that the window's router leaves alone, for the controls of the
// window: typing and erasing in an edit, and the keys that press, tick or choose.
function asTheBrowserDoes(target, key) {
    if (isTextInput(target) && !target.readOnly) {
        let { selectionStart: start, selectionEnd: end, value } = target;
        let inputType = 'insertText';
        let data = null;
        if (key.key.length === 1 && !key.altKey) {
            data = key.key;
        } else if (key.key === 'Backspace' || key.key === 'Delete') {
            inputType = key.key === 'Backspace' ? 'deleteContentBackward' : 'deleteContentForward';
            if (start === end) {
                if (key.key === 'Backspace') start = Math.max(0, start - 1);
                else end = Math.min(value.length, end + 1);
            }
        } else if (key.key === 'ArrowLeft' || key.key === 'ArrowRight' || key.key === 'Home' || key.key === 'End') {
            const at = { ArrowLeft: start === end ? start - 1 : start, ArrowRight: start === end ? end + 1 : end, Home: 0 }[key.key];
            const caret = Math.min(Math.max(at ?? value.length, 0), value.length);
            target.setSelectionRange(caret, caret);
            return;
        } else {
            return;
        }
        target.setRangeText(data ?? '', start, end, 'end');
        target.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data }));
    } else if (target instanceof HTMLInputElement && target.type === 'radio' && key.key.startsWith('Arrow')) {
        const group = [...target.closest('fieldset').querySelectorAll('input[type="radio"]')];
        const step = key.key === 'ArrowDown' || key.key === 'ArrowRight' ? 1 : -1;
        const next = group[(group.indexOf(target) + step + group.length) % group.length];
        next.focus();
        next.click();
    } else if ((key.key === ' ' && target instanceof HTMLInputElement) || ((key.key === ' ' || key.key === 'Enter') && target instanceof HTMLButtonElement)) {
        target.click();
    }
}

// Plays the held keys back where the focus is once the window has started.
export function playBack(keys) {
    for (const key of keys) {
        if (boxOpen()) return;
        const target = document.activeElement ?? document.body;
        const copy = new KeyboardEvent('keydown', {
            key: key.key,
            code: key.code,
            altKey: key.altKey,
            shiftKey: key.shiftKey,
            ctrlKey: key.ctrlKey,
            metaKey: key.metaKey,
            repeat: key.repeat,
            bubbles: true,
            cancelable: true,
        });
        if (target.dispatchEvent(copy)) asTheBrowserDoes(target, key);
    }
}
