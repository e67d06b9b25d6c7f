#include "window/numberfield.h"

#include "engine/texts/fullwidth.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace {

QString tidy(QStringView part) {
    return QString::fromStdString(meandiff::FieldNumberText(part.toString().toStdString()));
}

} // namespace

// The text is tidied in two parts, before and after the cursor, so that the cursor stays after the
// same characters and the line breaks that end the text just put in are the ones before it.
QValidator::State NumberTextValidator::validate(QString& input, int& pos) const {
    const qsizetype cursor = std::clamp<qsizetype>(pos, 0, input.size());
    const QString before = tidy(QStringView(input).left(cursor));
    const QString after = tidy(QStringView(input).mid(cursor));
    pos = static_cast<int>(before.size());
    input = before + after;
    return Acceptable;
}

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new NumberTextValidator(this));
    // Keys go straight into the field as half-width characters: no input method composes here.
    // Where one still sees the field, the hints ask it for plain Latin digits.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
    // The selection kept for the menu bar goes once the keyboard moves on to another control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!lentToMenuBar_ || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now) || !now)
            return;
        lentToMenuBar_ = false;
        if (now != this)
            deselect();
    });
}

// The menu bar holds the focus for as long as it has the keyboard. The field keeps its selection
// meanwhile, as it does for a popup menu.
void NumberField::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::MenuBarFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    lentToMenuBar_ = true;
    QFocusEvent asForAPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QLineEdit::focusOutEvent(&asForAPopup);
}

void NumberField::insertPasted(const QString& text) {
    if (!isReadOnly())
        insert(QString::fromStdString(meandiff::EnteredNumberText(text.toStdString())));
}

// Every way text comes in from elsewhere: Ctrl+V, Shift+Insert, the context menu, the middle button
// (the X selection) and a drop.
void NumberField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        const bool selection = event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               QGuiApplication::clipboard()->supportsSelection();
        insertPasted(
            QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Paste is the action connected to QLineEdit's own paste.
    for (QAction* action : menu->actions())
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
            disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            connect(action, &QAction::triggered, this,
                    [this] { insertPasted(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    menu->popup(event->globalPos());
}

void NumberField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (rect().contains(event->position().toPoint())) {
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            insertPasted(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void NumberField::dropEvent(QDropEvent* event) {
    if (isReadOnly() || !event->mimeData()->hasText() || event->source() == this) {
        QLineEdit::dropEvent(event);
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insertPasted(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}
