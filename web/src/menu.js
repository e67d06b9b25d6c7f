// The menu bar: File and Help, by mouse and by keyboard as on the desktop. Alt pressed and released
// alone, or F10, gives it the keyboard with its first title highlighted; Alt+F opens File. Arrows move,
// Enter or Space or an item's letter chooses, Esc closes a menu and then gives the keyboard back to
// the control that had it, with nothing typed lost. A chosen command runs once the menu is closed and
// the focus is back, so it never moves the focus and never runs a field's check.
//
// The pointer never scrolls the page: on a zoomed or short screen the menu reaches below the bar of
// commands at the bottom, and a page that scrolled as an item took the highlight would bring the
// bar under the pointer between the press and the release. A press on an item chooses that item
// when the button comes up in place, and the click goes no further, whatever lies beneath.

const BarKeys = new Set([
    'ArrowLeft',
    'ArrowRight',
    'ArrowUp',
    'ArrowDown',
    'Enter',
    ' ',
    'Escape',
    'F1',
    'F10',
    'Shift',
    'Control',
    'Alt',
    'AltGraph',
    'Meta',
    'OS',
    'CapsLock',
    'NumLock',
]);

// Focus moved by the pointer leaves the page where it is.
const ByPointer = { preventScroll: true };
// How far a pointer may move between press and release and still click in place, in CSS pixels.
const InPlace = 4;

// The title or item whose underlined letter is the key's.
const byLetter = (elements, key) =>
    elements.find((e) => e.querySelector('u')?.textContent.toLowerCase() === key.toLowerCase());

export class MenuBar {
    // commands: item id -> function. onHelp(): F1 while a menu is open.
    constructor(bar, commands, onHelp) {
        this.bar = bar;
        this.commands = commands;
        this.onHelp = onHelp;
        this.titles = [...bar.querySelectorAll(':scope > .menu > [role="menuitem"]')];
        this.returnFocus = null;
        this.pressed = null; // the item a press went down on, and where
        this.releasedHere = false; // the click that follows a release the bar has answered

        for (const title of this.titles) {
            title.addEventListener('mousedown', (event) => {
                event.preventDefault();
                if (event.button !== 0) return;
                if (this.openTitle() === title) this.leave(ByPointer);
                else this.open(title, false, ByPointer);
            });
            title.addEventListener('mouseenter', () => {
                const open = this.openTitle();
                if (open && open !== title) this.open(title, false, ByPointer);
            });
        }
        for (const item of bar.querySelectorAll('[role="menu"] [role="menuitem"]')) {
            item.addEventListener('mousedown', (event) => this.press(item, event));
            // A click without a press: a screen reader's, say.
            item.addEventListener('click', () => this.choose(item));
            item.addEventListener('mouseenter', () => item.focus(ByPointer));
        }
        document.addEventListener('mouseup', (event) => this.release(event), true);
        document.addEventListener('click', (event) => this.clicked(event), true);
        bar.addEventListener('keydown', (event) => this.key(event));
        // A press anywhere else closes the menus, as on the desktop.
        document.addEventListener(
            'mousedown',
            (event) => {
                if (this.active && !bar.contains(event.target)) this.leave();
            },
            true,
        );
    }

    get active() {
        return this.bar.contains(document.activeElement);
    }

    openTitle() {
        return this.titles.find((t) => t.getAttribute('aria-expanded') === 'true') || null;
    }

    items(title) {
        return [...this.menuOf(title).querySelectorAll('[role="menuitem"]')];
    }

    menuOf(title) {
        return document.getElementById(title.getAttribute('aria-controls'));
    }

    // A press on an item: the item chosen when the button comes up.
    press(item, event) {
        event.preventDefault();
        this.releasedHere = false;
        this.pressed = event.button === 0 ? { item, x: event.clientX, y: event.clientY } : null;
    }

    // The release of a press on an item chooses it where the pointer has stayed on it or in place,
    // even if what lies under the pointer is something else by now.
    release(event) {
        const pressed = this.pressed;
        this.pressed = null;
        if (!pressed || event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        this.releasedHere = true;
        setTimeout(() => (this.releasedHere = false));
        const moved = Math.hypot(event.clientX - pressed.x, event.clientY - pressed.y);
        if (pressed.item.contains(event.target) || moved < InPlace) this.choose(pressed.item, ByPointer);
    }

    // The click of a release the bar has answered reaches nothing.
    clicked(event) {
        if (!this.releasedHere) return;
        this.releasedHere = false;
        event.preventDefault();
        event.stopPropagation();
    }

    remember() {
        if (!this.active) this.returnFocus = document.activeElement;
    }

    // The keyboard goes to the menu bar, its first title (or the given one) highlighted, no menu open.
    enter(title = this.titles[0]) {
        this.remember();
        this.closeMenus();
        title.focus();
    }

    // how: the focus options; by the pointer, the page does not scroll.
    open(title, withFirstItem = true, how = undefined) {
        this.remember();
        this.closeMenus();
        title.setAttribute('aria-expanded', 'true');
        this.menuOf(title).hidden = false;
        if (withFirstItem) this.items(title)[0].focus(how);
        else title.focus(how);
    }

    closeMenus() {
        for (const title of this.titles) {
            title.setAttribute('aria-expanded', 'false');
            this.menuOf(title).hidden = true;
        }
    }

    // The keyboard goes back to the control that had it.
    leave(how = undefined) {
        this.closeMenus();
        const back = this.returnFocus;
        this.returnFocus = null;
        if (back && back.isConnected) back.focus(how);
        else if (this.active) document.activeElement.blur();
    }

    choose(item, how = undefined) {
        this.leave(how);
        const command = this.commands[item.id];
        if (command) command();
    }

    key(event) {
        if (!this.active) return; // a key the bar gave back on its way to the window
        const key = event.key;
        const focused = document.activeElement;
        const title = this.titles.includes(focused) ? focused : null;
        const openTitle = this.openTitle();
        const inMenu = openTitle && this.menuOf(openTitle).contains(focused);
        const handled = () => {
            event.preventDefault();
            event.stopPropagation();
        };

        if (key === 'F1') {
            handled();
            if (openTitle) {
                this.leave();
                this.onHelp();
            }
            return;
        }
        if (key === 'Escape') {
            handled();
            if (inMenu) this.enter(openTitle);
            else this.leave();
            return;
        }
        if (key === 'Alt' || key === 'F10' || key === 'Tab') {
            handled();
            if (key !== 'Alt') this.leave();
            else this.altPressed = true;
            return;
        }
        if (key === 'ArrowLeft' || key === 'ArrowRight') {
            handled();
            const from = title || openTitle;
            const i = this.titles.indexOf(from);
            const next = this.titles[(i + (key === 'ArrowRight' ? 1 : -1) + this.titles.length) % this.titles.length];
            if (openTitle) this.open(next);
            else next.focus();
            return;
        }
        if (title && (key === 'ArrowDown' || key === 'ArrowUp' || key === 'Enter' || key === ' ')) {
            handled();
            this.open(title);
            return;
        }
        if (inMenu && (key === 'ArrowDown' || key === 'ArrowUp')) {
            handled();
            const items = this.items(openTitle);
            const i = items.indexOf(focused);
            items[(i + (key === 'ArrowDown' ? 1 : -1) + items.length) % items.length].focus();
            return;
        }
        if (inMenu && (key === 'Enter' || key === ' ')) {
            handled();
            this.choose(focused);
            return;
        }
        if (key.length === 1 && !event.ctrlKey && !event.metaKey) {
            handled();
            // The underlined letter: of a title in the bar, of an item in an open menu.
            if (inMenu) {
                const item = byLetter(this.items(openTitle), key);
                if (item) this.choose(item);
            } else {
                const t = byLetter(this.titles, key);
                if (t) this.open(t);
            }
        }
    }

    // Whether the bar, with the keyboard and no menu open, has a use for a key: the arrows, Enter,
    // Space, Esc, F1, F10, its titles' letters and the modifier keys alone. Any other key gives the
    // keyboard back and goes on to the control that had it, so that nothing typed is lost: a digit
    // lands in the field, Tab moves on from it.
    keepsKey(event) {
        if (!this.active || this.openTitle()) return true;
        const key = event.key;
        if (BarKeys.has(key)) return true;
        if (key.length !== 1 || event.ctrlKey || event.metaKey) return false;
        return byLetter(this.titles, key) !== undefined;
    }

    // Alt released alone while the bar has the keyboard gives it back.
    keyUp(event) {
        if (event.key === 'Alt' && this.altPressed && this.active) {
            this.altPressed = false;
            this.leave();
            return true;
        }
        this.altPressed = false;
        return false;
    }
}
