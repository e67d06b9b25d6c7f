#include "window/platform/showmodal.h"

#include "window/platform/titlebar.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

BoxGuard::BoxGuard(QWidget* box, QWidget* owner) : QObject(box), box_(box), owner_(owner) {
    box->installEventFilter(this);
    if (owner)
        owner->installEventFilter(this);
    // The keyboard on another window of ours while the box shows: a click there, or a compositor
    // that hands it over. The box takes it back once the event that moved it is done.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!now || !box_ || !box_->isVisible() || now == box_->windowHandle())
            return;
        // Popups and windows of the box's own (a menu, a tooltip) are its business.
        if (now->transientParent() == box_->windowHandle() || now->type() == Qt::Popup ||
            now->type() == Qt::ToolTip)
            return;
        QTimer::singleShot(0, this, [this] { bringBack(); });
    });
}

void BoxGuard::bringBack() {
    if (!box_ || !box_->isVisible())
        return;
    if (box_->isMinimized())
        box_->showNormal();
    box_->raise();
    box_->activateWindow();
}

bool BoxGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowStateChange || !box_ || !box_->isVisible())
        return false;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (watched == box_ && box_->isMinimized() && owner_ && !owner_->isMinimized())
        owner_->showMinimized(); // the two leave together
    else if (watched == owner_ && (change->oldState() & Qt::WindowMinimized) && !owner_->isMinimized())
        QTimer::singleShot(0, this, [this] { bringBack(); }); // and come back together
    return false;
}

int ShowModal(QDialog& box) {
    box.setWindowModality(Qt::ApplicationModal);
    if (!box.testAttribute(Qt::WA_WState_Created))
        OwnTitleBarWhereNeeded(&box, TitleButtons::Close);
    const QPointer<QWidget> previous = QApplication::activeWindow();
    BoxGuard guard(&box, box.parentWidget() ? box.parentWidget()->window() : previous.data());
    const int result = box.exec();
    if (previous)
        previous->activateWindow();
    return result;
}
