#pragma once

#include <QLineEdit>
#include <QValidator>

// What the six input fields take in, however it arrives (typed, pasted, dropped, from an input
// method), so that a field holds exactly what it shows:
// - text pasted or dropped loses the blanks and line breaks that end it (a spreadsheet cell copies
//   as "9" and a line break or a tab, often with blanks); any other line break becomes a space, so
//   that pasted lines show side by side and the field check refuses them with every character in
//   view; blanks that were typed stay;
// - full-width digits, signs, point and exponent letters become their ASCII forms, by the engine's
//   one rule.
// The cursor stays after the same characters it was after. Every text is acceptable: the field
// check, not the typing, decides what is a number.
class NumberTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// An input field: a line edit that keys reach as half-width characters, that converts what it
// takes in as above, and that keeps its selection while the menu bar borrows the keyboard, so that
// coming back to it by Esc or Alt finds it as it was left.
class NumberField : public QLineEdit {
public:
    explicit NumberField(QWidget* parent);

    // Whether the menu bar has the keyboard that this field had.
    bool lentToMenuBar() const { return lentToMenuBar_; }

    // Puts text from elsewhere (the clipboard, a drop) in at the cursor, by the paste rule: the blanks
    // and line breaks that end it go.
    void insertPasted(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool lentToMenuBar_ = false;
};
