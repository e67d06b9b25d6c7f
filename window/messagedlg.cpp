#include "window/messagedlg.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

void ShowOkBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // No parent: a top-level dialog is centred on the screen; being application-modal it disables
    // the main window while it is open.
    QMessageBox box(icon, caption, text);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    QPointer<QWidget> previous = QApplication::activeWindow();
    box.exec();
    // The window that was active before becomes active again, with its focus where it was.
    if (previous)
        previous->activateWindow();
}

void MessageDlg(const QString& text, TMsgDlgType type) {
    if (type == TMsgDlgType::mtError)
        ShowOkBox(QMessageBox::Critical, QStringLiteral("エラー"), text);
    else
        ShowOkBox(QMessageBox::Information, QStringLiteral("情報"), text);
}
