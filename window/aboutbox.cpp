#include "window/aboutbox.h"

#include "window/platform/placement.h"
#include "window/platform/showmodal.h"

#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {

QFont arial13() {
    QFont font;
    font.setFamilies({"Arial", "Liberation Sans", "DejaVu Sans"});
    font.setPixelSize(13);
    return font;
}

QLabel* label(const QString& text, int x, int y, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(arial13());
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlags(ModalBoxFlags);
    setFixedSize(292, 166);
    setFont(arial13());

    Panel1 = new QFrame(this);
    Panel1->setGeometry(24, 16, 241, 97);
    // A lowered outer and a raised inner bevel, one pixel each.
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    QFont gothic;
    gothic.setFamilies({"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPAGothic"});
    gothic.setPixelSize(13);
    Panel1->setFont(gothic);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(24, 16, 33, 33);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QIcon(QStringLiteral(":/meandiff.xpm")).pixmap(32, 32));

    // In Arial's widths the product line is 169 pixels: from 72 it would run over the panel's bevel,
    // so it starts a little nearer the icon.
    ProductName = label(QStringLiteral("meandiff program version 1.2"), 64, 24, Panel1);
    Copyright = label(QStringLiteral("© 2026 the meandiff developers"), 24, 56, Panel1);
    Comments = label(QStringLiteral("Two-sample tests of means"), 24, 72, Panel1);
    Comments->setWordWrap(true);
    Comments->setFixedWidth(182);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(104, 128, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn1->setFocus();
}

// Centred on the screen, not on its owner.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CentreOnScreen(this);
}

// Esc is not a cancel key here: only OK, Enter, the close box and Alt+F4 close the box.
void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
