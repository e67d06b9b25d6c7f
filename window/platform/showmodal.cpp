#include "window/platform/showmodal.h"

#include "window/application.h"
#include "window/platform/titlebar.h"

#include <QApplication>

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <chrono>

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
    if (!showAnew_)
        return;
    // A compositor that grants the keyboard does so within a few frames.
    constexpr std::chrono::milliseconds GrantTime{250};
    QTimer::singleShot(GrantTime, this, [this] {
        if (!box_ || !box_->isVisible() || QGuiApplication::focusWindow() == box_->windowHandle())
            return;
        box_->hide();
        box_->show();
        box_->raise();
        box_->activateWindow();
    });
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

namespace {

// What the user does to a window, and a request to close it.
bool isInput(QEvent::Type type) { return isUserInput(type) || type == QEvent::Close; }

// Whether w is the box or belongs to it (a menu of its own).
bool insideBox(const QWidget* w, const QWidget* box) {
    for (; w; w = w->parentWidget())
        if (w == box)
            return true;
    return false;
}

// The box's own modality, for as long as it lives: the application's first look at each event.
class ProgramModality {
public:
    ProgramModality(QDialog& box, BoxGuard& guard) {
        Application::instance()->setModalFilter([&box, &guard](QObject* receiver, QEvent* event) {
            if (!receiver->isWidgetType() || !isInput(event->type()) || !box.isVisible())
                return false;
            auto* widget = static_cast<QWidget*>(receiver);
            if (insideBox(widget, &box))
                return false;
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                // The key was meant for the box: the compositor had handed the keyboard elsewhere.
                const auto* key = static_cast<QKeyEvent*>(event);
                QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
                QKeyEvent again(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                key->isAutoRepeat(), static_cast<quint16>(key->count()));
                QCoreApplication::sendEvent(target, &again);
                return true;
            }
            case QEvent::MouseButtonPress:
                guard.bringBack();
                return true;
            case QEvent::Close:
                event->ignore();
                return true;
            default:
                return true;
            }
        });
    }
    ~ProgramModality() { Application::instance()->setModalFilter({}); }
    ProgramModality(const ProgramModality&) = delete;
    ProgramModality& operator=(const ProgramModality&) = delete;
};

} // namespace

Modality ModalityHere() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? Modality::Program
                                                                                : Modality::Platform;
}

int ShowModal(QDialog& box, Modality modality) {
    if (!box.testAttribute(Qt::WA_WState_Created))
        OwnTitleBarWhereNeeded(&box, TitleButtons::Close);
    const QPointer<QWidget> previous = QApplication::activeWindow();
    BoxGuard guard(&box, box.parentWidget() ? box.parentWidget()->window() : previous.data());
    int result = 0;
    if (modality == Modality::Platform) {
        box.setWindowModality(Qt::ApplicationModal);
        result = box.exec();
    } else {
        box.setWindowModality(Qt::NonModal);
        guard.showAnewWhereRefused(true);
        const ProgramModality keepsInputAway(box, guard);
        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        box.show();
        box.raise();
        box.activateWindow();
        if (box.isVisible())
            loop.exec(QEventLoop::DialogExec);
        result = box.result();
    }
    if (previous)
        previous->activateWindow();
    return result;
}
