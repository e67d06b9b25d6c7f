#pragma once

#include <QLineEdit>

// A result field: read-only, yet a Tab stop whose text can be selected and copied. Screen readers
// hear it as text that can be read and selected but not edited, as the window treats it.
class ResultEdit : public QLineEdit {
    Q_OBJECT

public:
    ResultEdit(const QString& hint, QWidget* parent);
};
