#include "window/numberfield.h"

#include "engine/texts/fullwidth.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

QString tidy(QStringView part) {
    return QString::fromStdString(meandiff::EnteredNumberText(part.toString().toStdString()));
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
