// Which of its two layouts the window takes, and result texts that fit their edits.
//
// The desktop window puts every control at its own pixel, drawn for the program's 12-pixel text.
// Where its texts take more room than that (text spacing or a minimum font size that the user set,
// a wider font), the fixed places would cut them or lay them over each other; the page is marked
// "roomy" then and takes the reflowed layout, which grows with its texts, as narrow and touch
// screens do anyway. The page asks again whenever the texts' size or the window's changes.
//
// A result edit holds the longest text a result can be (a sign, 15 digits, a point, "E-" and three
// exponent digits): a text longer than the edit's width is set a little closer, and smaller only if
// that is not enough, so that every digit stays in sight. The text itself is never changed.
//
// A result edit's hint is its tooltip on the desktop, which a touch screen never shows: it is also
// the edit's description, and the reflowed layout shows it below the edit while the edit has the
// focus, as a tap gives it.

// The longest text a result can show.
export const LongestResult = '-1.23456789012345E-100';
const SmallestResultText = 9; // pixels

// The parts of the desktop window that must neither overlap nor stand out of their frames.
const Parts = ':scope > p, :scope > label, legend, input, button, .radiogroup > label';
const Slack = 0.5; // pixels of rounding allowed between two boxes

const shown = (e) => e.getClientRects().length > 0;
// The box of an element's text, and the width inside an element's border and padding.
function textBox(e) {
    const range = document.createRange();
    range.selectNodeContents(e);
    return range.getBoundingClientRect();
}
function contentWidth(e) {
    const style = getComputedStyle(e);
    const sides = ['borderLeftWidth', 'borderRightWidth', 'paddingLeft', 'paddingRight'].map((p) => parseFloat(style[p]));
    return e.getBoundingClientRect().width - sides.reduce((a, b) => a + b);
}
const overlap = (a, b) =>
    Math.min(a.right, b.right) - Math.max(a.left, b.left) > Slack && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > Slack;
const inside = (inner, outer) =>
    inner.left >= outer.left - Slack && inner.top >= outer.top - Slack && inner.right <= outer.right + Slack && inner.bottom <= outer.bottom + Slack;

export class Layout {
    // form: the window.
    constructor(form) {
        this.form = form;
        this.results = [...form.Client.querySelectorAll('input.result')];
        for (const edit of this.results) {
            const hint = document.createElement('span');
            hint.id = `${edit.id}Hint`;
            hint.className = 'hint';
            hint.textContent = edit.title;
            edit.after(hint);
            edit.setAttribute('aria-describedby', hint.id);
        }
        // The longest result in the closer setting, in the window's own font: what the text spacing
        // and the font make of it tells whether a result edit of the desktop holds it.
        this.probe = document.createElement('span');
        this.probe.id = 'ResultProbe';
        this.probe.setAttribute('aria-hidden', 'true');
        this.probe.textContent = LongestResult;
        document.body.append(this.probe);

        this.pending = false;
        // Asked again a frame later, outside the observer's own delivery, as the answer resizes the
        // window that is observed.
        const observer = new ResizeObserver(() => {
            if (this.pending) return;
            this.pending = true;
            requestAnimationFrame(() => {
                this.pending = false;
                this.update();
            });
        });
        observer.observe(this.probe);
        observer.observe(form.Form1);
        document.fonts?.addEventListener?.('loadingdone', () => this.update());
    }

    // Chooses the layout, then fits the result texts to it.
    update() {
        this.chooseLayout();
        for (const edit of this.results) fitText(edit);
    }

    chooseLayout() {
        const root = document.documentElement;
        root.classList.remove('roomy');
        // Narrow and touch screens take the reflowed layout whatever their texts need.
        const desktop = getComputedStyle(this.form.Client).display !== 'grid';
        root.classList.toggle('roomy', desktop && this.desktopFaults().length > 0);
    }

    // What the desktop window, as it is laid out now, does not show whole: a part over another or
    // out of its frame, the conclusion out of its box, the longest result wider than a result edit.
    desktopFaults() {
        const client = this.form.Client;
        const frame = client.getBoundingClientRect();
        const parts = [...client.querySelectorAll(Parts)].filter(shown);
        const boxes = parts.map((e) => e.getBoundingClientRect());
        const name = (e) => e.id || e.textContent.trim() || e.tagName;
        const faults = [];
        for (const [i, e] of parts.entries()) {
            if (!inside(boxes[i], frame)) faults.push(`${name(e)} out of the window`);
            if (!(e instanceof HTMLInputElement) && (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)) {
                faults.push(`${name(e)} cut`);
            }
            // A choice's box reaches past its group's frame to be easier to hit; its caption may not.
            const group = e.parentElement.closest('fieldset');
            if (group && e instanceof HTMLLabelElement && !inside(textBox(e), group.getBoundingClientRect())) faults.push(`${name(e)} out of its group`);
            for (let j = i + 1; j < parts.length; j++) {
                if (!e.contains(parts[j]) && !parts[j].contains(e) && overlap(boxes[i], boxes[j])) faults.push(`${name(e)} over ${name(parts[j])}`);
            }
        }
        if (!this.conclusionInside()) faults.push('the conclusion out of its box');
        if (this.probe.getBoundingClientRect().width > contentWidth(this.form.TValueEdit)) faults.push('the longest result wider than its edit');
        return faults;
    }

    // The conclusion's lines lie within its group box, below the box's caption.
    conclusionInside() {
        const box = document.getElementById('ConclusionBox');
        const legend = box.querySelector('legend').getBoundingClientRect();
        const outer = box.getBoundingClientRect();
        const text = textBox(this.form.ConclusionLabel);
        if (text.height === 0) return true;
        return inside(text, { left: outer.left + 1, right: outer.right - 1, top: legend.bottom, bottom: outer.bottom - 1 });
    }
}

// Fits an edit's text to its width: closer first, then smaller, never below a readable size.
export function fitText(edit) {
    edit.classList.remove('close');
    edit.style.fontSize = '';
    if (!overflows(edit)) return;
    edit.classList.add('close');
    let size = parseFloat(getComputedStyle(edit).fontSize);
    while (overflows(edit) && size > SmallestResultText) {
        size -= 0.5;
        edit.style.fontSize = `${size}px`;
    }
}

const overflows = (edit) => edit.scrollWidth > edit.clientWidth;
