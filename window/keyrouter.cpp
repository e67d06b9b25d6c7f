#include "window/keyrouter.h"

#include "window/application.h"
#include "window/numberfield.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The widget a mouse press on w gives the focus to, found the way Qt finds it: w or the nearest
// enabled ancestor within its window that takes the focus by click.
QWidget* clickFocusTarget(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if (target->isEnabled() && (target->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return target;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

KeyRouter::KeyRouter(QMainWindow* window, Routes routes) : window_(window), routes_(std::move(routes)) {
    Application::instance()->setEarlyFilter([this](QObject* r, QEvent* e) { return beforeDispatch(r, e); });
}

KeyRouter::~KeyRouter() { Application::instance()->setEarlyFilter({}); }

// The window's first look at each event. A field is checked only when the user moves the focus
// out of it inside this window, by Tab, Shift+Tab or a click on a control that takes the focus;
// switching applications, closing, menus and access keys move no focus and check nothing. A click
// whose check refuses still moves the focus but does nothing else: its press and release go no
// further. The buttons' access keys run their commands here, without moving the focus, ahead of
// the menu bar (Alt+H is the Help button, not the Help menu).
bool KeyRouter::beforeDispatch(QObject* receiver, QEvent* event) {
    const bool ours = receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == window_;
    // While a calculation runs the window takes no command: its input is dropped, not queued. Esc
    // cancels the run here as in its progress box, which has the keyboard only where a window
    // manager hands it over.
    if (ours && isUserInput(event->type()) && routes_.busy()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
            routes_.cancel();
        return true;
    }
    if (helpKey(receiver, event))
        return true;
    if (!ours)
        return false;
    auto* widget = static_cast<QWidget*>(receiver);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        swallowRelease_ = false;
        QLineEdit* field = focusedField();
        QWidget* target = clickFocusTarget(widget);
        if (!field || !target || target == field || leaveField(field))
            return false;
        enterAsByTab(target);
        swallowRelease_ = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!swallowRelease_)
            return false;
        swallowRelease_ = false;
        return true;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::AltModifier &&
            std::any_of(routes_.accessKeys.begin(), routes_.accessKeys.end(),
                        [&](const auto& access) { return access.first == key->key(); })) {
            // Claiming the override keeps Qt's own shortcuts (the mnemonics, the menu bar) out of it.
            key->accept();
            if (event->type() == QEvent::KeyPress) {
                forgetAltPress(); // Alt, used for the access key, is no longer alone
                runAccessKey(key->key());
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_F10 &&
            key->modifiers() == Qt::NoModifier) {
            enterMenuBar();
            return true;
        }
        if (keyPastTheMenuBar(receiver, event))
            return true;
        // Enter presses a button that has the focus, as Space does. An edit takes no Enter.
        if (event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
        }
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                         (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (event->type() == QEvent::KeyPress && tab) {
            QLineEdit* field = focusedField();
            // The Tab moves the focus on whatever the check decides. After a refusal the window is
            // activated again only once the error box has gone, and a focus moved before that would
            // not select an edit's text: the Tab's move is made here.
            if (field && !leaveField(field)) {
                routes_.moveFocus(key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier);
                enterAsByTab(window_->focusWidget()); // the application has none while the window is inactive
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// The selection is made here too, because under a window system Qt selects only when the focus
// arrives by Tab in an active window, and this window may be activated only after the focus was set.
void KeyRouter::enterAsByTab(QWidget* w) {
    if (!w)
        return;
    w->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

// The field that has the keyboard, or had it when the menu bar took it: the menu bar gives it back
// unless a click moves it on, and such a click leaves the field.
QLineEdit* KeyRouter::focusedField() const {
    QWidget* f = QApplication::focusWidget();
    for (const Field& field : routes_.fields)
        if (f == field.edit || (f == window_->menuBar() && field.edit->lentToMenuBar()))
            return field.edit;
    return nullptr;
}

// Runs the check of the field being left; returns whether it accepted the entry.
bool KeyRouter::leaveField(QLineEdit* edit) {
    bool accepted = true;
    guarded([&] {
        for (const Field& field : routes_.fields)
            if (field.edit == edit)
                accepted = field.leave();
    });
    return accepted;
}

bool KeyRouter::isOwnMenu(QObject* receiver) const {
    const auto* menu = qobject_cast<QMenu*>(receiver);
    return menu && window_->menuBar()->actions().contains(menu->menuAction());
}

// F1 in this window asks for the window's help topic; while one of its menus is open, for context 0,
// since no menu item has a topic of its own. Other windows (the About box) have no help.
bool KeyRouter::helpKey(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    const bool inMenu = isOwnMenu(receiver);
    if (!inMenu && !(receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == window_))
        return false;
    guarded([&] { routes_.help(inMenu); });
    return true;
}

// The menu bar takes Alt pressed and released alone (the style's hint): it notes the press, and the
// release enters its keyboard mode, the first menu highlighted. F10 plays that press and release.
void KeyRouter::enterMenuBar() {
    // An Alt key event reports the modifiers as they are after it: this press reads as Alt held.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &release);
}

// While the menu bar has the keyboard (after Alt or F10, or Esc from an open menu) it keeps the keys
// a menu bar uses: the arrows, Enter, Space, Esc, its titles' letters, F1, F10 and the modifier keys
// alone. Any other key gives the keyboard back to the control that had it and goes there, so that
// nothing typed is lost: a digit lands in the field, Tab moves on from it.
bool KeyRouter::keyPastTheMenuBar(QObject* receiver, QEvent* event) {
    QMenuBar* bar = window_->menuBar();
    if (receiver != bar || event->type() != QEvent::KeyPress || !bar->hasFocus() ||
        QApplication::activePopupWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_F1:
    case Qt::Key_F10:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return false;
    default:
        break;
    }
    for (const QAction* title : bar->actions()) {
        const QKeySequence letter = QKeySequence::mnemonic(title->text());
        if (!letter.isEmpty() && letter[0].key() == key->key())
            return false;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &escape);
    QWidget* back = QApplication::focusWidget();
    if (!back || back == bar)
        return true;
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                    key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                    static_cast<quint16>(key->count()));
    QCoreApplication::sendEvent(back, &again);
    return true;
}

// The menu bar forgets a noted Alt press at any activation change, so that its release after an
// access key does not take the focus to the menu bar.
void KeyRouter::forgetAltPress() {
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window_->menuBar(), &change);
}

void KeyRouter::runAccessKey(int key) {
    for (const auto& [letter, command] : routes_.accessKeys)
        if (letter == key)
            guarded(command);
}
