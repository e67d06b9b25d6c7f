#pragma once

#include "engine/errors.h"

#include <QString>

class QClipboard;

// The clipboard could not be taken; the Copy command ends and nothing is confirmed.
class EClipboardException : public meandiff::Exception {
public:
    EClipboardException();
};

// The application's clipboard as the commands use it: replace its contents by a text.
class TClipboard {
public:
    explicit TClipboard(QClipboard* clipboard) : clipboard_(clipboard) {}
    virtual ~TClipboard() = default;

    // Afterwards the clipboard holds the text as Unicode plain text and nothing else, so that a
    // paste yields exactly its characters, CR LF included. Raises EClipboardException when the
    // system did not take it.
    virtual void SetAsText(const QString& text);

private:
    QClipboard* clipboard_;
};

// The single clipboard object of the application.
TClipboard* Clipboard();
