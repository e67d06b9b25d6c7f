/*
 * Builds a fixed-size progress box whose bar is fed with counts of work done, and centres it on
 * its owner at each show the program asks for; cancelling here just rejects the dialog.
 */
#include "window/progressbox.h"

#include "engine/stats/runcontrol.h"
#include "window/platform/placement.h"
#include "window/platform/showmodal.h"
#include "window/platform/titlebar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

TProgressBox::TProgressBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(QStringLiteral("計算中"));
    setWindowFlags(ModalBoxFlags);
    setFixedSize(260, 104);

    Message = new QLabel(QStringLiteral("計算しています…"), this);
    Message->setGeometry(16, 12, 228, 20);
    Bar = new QProgressBar(this);
    Bar->setGeometry(16, 36, 228, 20);
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    Bar->setAccessibleName(QStringLiteral("進行状況"));
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setGeometry(93, 68, 75, 25);
    CancelBtn->setDefault(true);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last: with no layout, an own bar moves only children that already exist down by 26,
    // and the fixed height grows from 104 to 130.
    OwnTitleBarWhereNeeded(this, TitleButtons::Close);
}

void TProgressBox::setProgress(std::int64_t done, std::int64_t toDo) {
    Bar->setValue(meandiff::progressPermille(done, toDo));
}

// Centred on the main window, which it belongs to.
void TProgressBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After QDialog's handler, which may place the box itself. Spontaneous shows, such as a
    // restore from minimised, leave it where the user put it.
    if (!event->spontaneous() && parentWidget())
        CentreOnWindow(this, parentWidget());
}
