#include "window/resultedit.h"

#include <QAccessibleWidget>

namespace {

// Qt presents every line edit as editable text, read-only or not. This one is read-only text: the
// text interface without the editable one, and the state says so.
class ResultEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ResultEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = false;
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? edit()->text() : QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text interface, on the edit's own text, selection and cursor.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = *start + edit()->selectionLength();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int start, int end) override { edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return edit()->text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    // Where the character lies on the screen, measured in the edit's font from the left of its
    // text area: a result is short enough never to scroll in its edit.
    QRect characterRect(int offset) const override {
        const QString text = edit()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect area = edit()->contentsRect().marginsRemoved(edit()->textMargins());
        const int x = area.left() + 2 + metrics.horizontalAdvance(text.left(offset));
        const QRect box(x, area.center().y() - metrics.height() / 2,
                        metrics.horizontalAdvance(text.at(offset)), metrics.height());
        return QRect(edit()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { edit()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* resultEditAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("ResultEdit") && object && object->isWidgetType())
        return new ResultEditAccessible(static_cast<QLineEdit*>(object));
    return nullptr;
}

} // namespace

ResultEdit::ResultEdit(const QString& hint, QWidget* parent) : QLineEdit(parent) {
    static const bool installed = (QAccessible::installFactory(resultEditAccessible), true);
    Q_UNUSED(installed);
    setReadOnly(true);
    setToolTip(hint);
}
