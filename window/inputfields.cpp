// The six input fields: their checks, when those checks run, and the known-SD switch.
#include "window/mainform.h"

#include "engine/texts/session.h"
#include "window/application.h"
#include "window/backgroundrun.h"
#include "window/platform/helpviewer.h"
#include "window/platform/messagedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>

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

// A result edit switched off takes the window's colour, as if its own colour followed its parent's;
// switched on it has the ordinary white of an edit again.
void setResultEdit(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    QPalette palette = edit->palette();
    const QColor colour = enabled ? QApplication::palette().color(QPalette::Base)
                                  : QApplication::palette().color(QPalette::Window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

// A refused entry is answered with its message, and the field gets back its previous value in the
// normal form. An accepted one stays on screen exactly as typed. Returns whether it accepted.
bool TForm1::checkField(NumberField* edit, meandiff::InputField field) {
    const meandiff::FieldCheck check = meandiff::CheckField(Record, field, edit->text().toStdString());
    if (!check.accepted) {
        MessageDlg(QString::fromStdString(check.message), TMsgDlgType::mtError);
        edit->setText(QString::fromStdString(check.restored));
    }
    return check.accepted;
}

using meandiff::InputField;
void TForm1::NSamples1Exit() { fieldRefused_ = !checkField(NSamples1, InputField::NSamples1); }
void TForm1::NSamples2Exit() { fieldRefused_ = !checkField(NSamples2, InputField::NSamples2); }
void TForm1::Mean1EditExit() { fieldRefused_ = !checkField(Mean1Edit, InputField::Mean1Edit); }
void TForm1::Mean2EditExit() { fieldRefused_ = !checkField(Mean2Edit, InputField::Mean2Edit); }
void TForm1::Sd1EditExit() { fieldRefused_ = !checkField(Sd1Edit, InputField::Sd1Edit); }
void TForm1::Sd2EditExit() { fieldRefused_ = !checkField(Sd2Edit, InputField::Sd2Edit); }

NumberField* TForm1::fieldEdit(InputField field) const {
    switch (field) {
    case InputField::NSamples1:
        return NSamples1;
    case InputField::Mean1Edit:
        return Mean1Edit;
    case InputField::Sd1Edit:
        return Sd1Edit;
    case InputField::NSamples2:
        return NSamples2;
    case InputField::Mean2Edit:
        return Mean2Edit;
    case InputField::Sd2Edit:
        return Sd2Edit;
    }
    return nullptr;
}

// The field that has the keyboard, or had it when the menu bar took it: the menu bar gives it back
// unless a click moves it on, and such a click leaves the field.
QLineEdit* TForm1::focusedField() const {
    QWidget* f = QApplication::focusWidget();
    for (const InputField field : meandiff::InputFields) {
        NumberField* edit = fieldEdit(field);
        if (f == edit || (f == menuBar() && edit->lentToMenuBar()))
            return edit;
    }
    return nullptr;
}

// Runs the check of the field being left; returns whether it accepted the entry.
bool TForm1::leaveField(QLineEdit* field) {
    fieldRefused_ = false;
    guarded([&] {
        for (const InputField f : meandiff::InputFields)
            if (fieldEdit(f) == field)
                fieldRefused_ = !checkField(fieldEdit(f), f);
    });
    return !fieldRefused_;
}

// The window's first look at each event. A field is checked only when the user moves the focus
// out of it inside this window, by Tab, Shift+Tab or a click on a control that takes the focus;
// switching applications, closing, menus and access keys move no focus and check nothing. A click
// whose check refuses still moves the focus but does nothing else: its press and release go no
// further. The buttons' access keys run their commands here, without moving the focus, ahead of
// the menu bar (Alt+H is the Help button, not the Help menu).
bool TForm1::beforeDispatch(QObject* receiver, QEvent* event) {
    const bool ours = receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == this;
    // While a calculation runs the window takes no command: its input is dropped, not queued. Esc
    // cancels the run here as in its progress box, which has the keyboard only where a window
    // manager hands it over.
    if (activeRun_ && ours && isUserInput(event->type())) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
            activeRun_->cancel();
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
        if (key->modifiers() == Qt::AltModifier && (key->key() == Qt::Key_R || key->key() == Qt::Key_H ||
                                                    key->key() == Qt::Key_C || key->key() == Qt::Key_X)) {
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
                focusNextPrevChild(key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier);
                enterAsByTab(focusWidget()); // the application has none while the window is inactive
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Gives w the focus as Tab does: an edit gets its text selected, so that typing replaces it. The
// selection is made here too, because under a window system Qt selects only when the focus arrives
// by Tab in an active window, and this window may be activated only after the focus was set.
void TForm1::enterAsByTab(QWidget* w) {
    if (!w)
        return;
    w->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

// F1 in this window asks for the window's help topic; while one of its menus is open, for context 0,
// since no menu item has a topic of its own. Other windows (the About box) have no help.
bool TForm1::helpKey(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    const bool inMenu = receiver == miFile || receiver == miHelp;
    if (!inMenu && !(receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == this))
        return false;
    guarded([&] { WinHelp(HelpFile, HELP_CONTEXT, inMenu ? 0 : HelpContext, this); });
    return true;
}

// The menu bar takes Alt pressed and released alone (the style's hint): it notes the press, and the
// release enters its keyboard mode, the first menu highlighted. F10 plays that press and release.
void TForm1::enterMenuBar() {
    // An Alt key event reports the modifiers as they are after it: this press reads as Alt held.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

// While the menu bar has the keyboard (after Alt or F10, or Esc from an open menu) it keeps the keys
// a menu bar uses: the arrows, Enter, Space, Esc, its titles' letters, F1, F10 and the modifier keys
// alone. Any other key gives the keyboard back to the control that had it and goes there, so that
// nothing typed is lost: a digit lands in the field, Tab moves on from it.
bool TForm1::keyPastTheMenuBar(QObject* receiver, QEvent* event) {
    QMenuBar* bar = menuBar();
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
void TForm1::forgetAltPress() {
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(menuBar(), &change);
}

void TForm1::runAccessKey(int key) {
    guarded([&] {
        switch (key) {
        case Qt::Key_R:
            Calculate();
            break;
        case Qt::Key_H:
            ShowHelp();
            break;
        case Qt::Key_C:
            CopyToClip();
            break;
        case Qt::Key_X:
            FormExit();
            break;
        }
    });
}

void TForm1::IsSdKnownClick() {
    const bool known = IsSdKnown->isChecked();
    setResultEdit(FValueEdit, !known);
    setResultEdit(ProbFEdit, !known);
    Label9->setText(known ? QStringLiteral("ｚ値") : QStringLiteral("ｔ値"));
    TValueEdit->setAccessibleName(Label9->text());
    setResultEdit(DegFreeEdit, !known);
}
