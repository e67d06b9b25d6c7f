#include "modalanswerer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen_ << box->windowTitle() + u'|' + box->text();
    if (QPushButton* ok = box->defaultButton())
        ok->click();
    else
        box->reject();
}
