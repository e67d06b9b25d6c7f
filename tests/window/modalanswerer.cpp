/*
 * A 5 ms timer looks for the active modal TMessageBox, notes it and clicks its button; it keeps
 * firing inside a modal box's own event loop.
 */
#include "modalanswerer.h"

#include "window/platform/messagedlg.h"

#include <QApplication>
#include <QPushButton>

#include <utility>

ModalAnswerer::ModalAnswerer() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

QStringList ModalAnswerer::takeSeen() {
    QStringList seen;
    seen.swap(seen_);
    return seen;
}

void ModalAnswerer::poll() {
    auto* box = dynamic_cast<TMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen_ << box->windowTitle() + u'|' + box->text();
    // Emptied before the call, so an inspector sees one box.
    if (inspect_)
        std::exchange(inspect_, {})(box);
    box->OkBtn->click();
}
