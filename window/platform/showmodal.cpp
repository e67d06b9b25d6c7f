/*
 * Runs a dialog modally, then reactivates the window that was active before it.
 */
#include "window/platform/showmodal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int ShowModal(QDialog& box) {
    box.setWindowModality(Qt::ApplicationModal);
    // Goes null if that window is destroyed during exec.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = box.exec();
    if (previous)
        previous->activateWindow();
    return result;
}
