#include "window/platform/clipboard.h"

#include "engine/texts/errortexts.h"

#include <QClipboard>
#include <QGuiApplication>

EClipboardException::EClipboardException() : Exception(meandiff::ClipboardErrorText) {}

void TClipboard::SetAsText(const QString& text) {
    clipboard_->setText(text, QClipboard::Clipboard);
    // Qt reports no failure itself: where the system refused to hand us the clipboard, reading it
    // back does not give our text.
    if (clipboard_->text(QClipboard::Clipboard) != text)
        throw EClipboardException();
}

TClipboard* Clipboard() {
    static TClipboard clipboard(QGuiApplication::clipboard());
    return &clipboard;
}
