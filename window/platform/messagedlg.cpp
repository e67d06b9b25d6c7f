#include "window/platform/messagedlg.h"

#include "window/platform/placement.h"
#include "window/platform/showmodal.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// The text broken into lines no wider than width: at the line breaks of its own (CR LF, or a lone
// CR or LF), then where a line may break (after a space, between Japanese characters), and inside
// a word only where the word alone is wider.
QString wrapped(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("\r\n|[\r\n]")))) {
        QTextLayout layout(part, font);
        layout.setTextOption(option);
        layout.beginLayout();
        int lineCount = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << part.mid(line.textStart(), line.textLength());
            ++lineCount;
        }
        layout.endLayout();
        if (lineCount == 0)
            lines << QString();
    }
    return lines.join(u'\n');
}

// The program's main window, which its boxes belong to: the one visible main window, or else the
// active window.
QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w))
            return w;
    return QApplication::activeWindow();
}

QScreen* screenForBoxes() {
    if (QWidget* active = QApplication::activeWindow())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

TMessageBox::TMessageBox(BoxIcon icon, const QString& caption, const QString& text, QWidget* owner)
    : QDialog(owner), text_(text) {
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(caption);
    setWindowFlags(ModalBoxFlags);
    setAccessibleDescription(text);

    Icon = new QLabel;
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QIcon picture = style()->standardIcon(icon == BoxIcon::Error ? QStyle::SP_MessageBoxCritical
                                                                       : QStyle::SP_MessageBoxInformation,
                                                nullptr, this);
    Icon->setPixmap(picture.pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
    Icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    Text = new QLabel;
    Text->setTextFormat(Qt::PlainText);
    Text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    Text->setAccessibleName(text);

    OkBtn = new QPushButton(QStringLiteral("OK"));
    OkBtn->setDefault(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(OkBtn, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(Icon, 0, 0, Qt::AlignTop);
    grid->addWidget(buttons, 1, 0, 1, 2);

    // The box, icon and margins included, is at most half as wide as the screen.
    const QRect screen = screenForBoxes()->availableGeometry();
    const QMargins margins = grid->contentsMargins();
    const int spacing = std::max(grid->horizontalSpacing(), 0);
    const int widthLeft = screen.width() / 2 - margins.left() - margins.right() - iconSize - spacing;
    Text->setText(
        wrapped(text, Text->font(), std::max(widthLeft, 8 * Text->fontMetrics().averageCharWidth())));

    // What is left of the screen's height below the title bar, less the button row and margins.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);

    // Wide enough for its caption in a title bar, beside the bar's icon and buttons, with room for
    // the " <2>" a window manager adds to a caption that another window has too (KWin does, for
    // the general error display, captioned as the main window is): a short message would leave
    // the caption cut. Never wider than the half screen the text wraps at.
    // A window manager's title font is its own, often larger than the program's: a quarter larger
    // and bold is allowed for, and five title bar heights for the icon, the buttons and the edges.
    QFont captionFont = font();
    captionFont.setBold(true);
    if (captionFont.pointSizeF() > 0)
        captionFont.setPointSizeF(captionFont.pointSizeF() * 1.25);
    else
        captionFont.setPixelSize(captionFont.pixelSize() * 5 / 4);
    const int captionRoom = QFontMetrics(captionFont).horizontalAdvance(caption + QStringLiteral(" <2>")) +
                            5 * std::max(titleBar, 24) - margins.left() - margins.right();
    buttons->setMinimumWidth(std::min(captionRoom, screen.width() / 2 - margins.left() - margins.right()));
    const int heightLeft = screen.height() - 2 * titleBar - margins.top() - margins.bottom() -
                           std::max(grid->verticalSpacing(), 0) - buttons->sizeHint().height();
    const QSize textSize = Text->sizeHint();
    if (textSize.height() <= heightLeft) {
        grid->addWidget(Text, 0, 1);
        return;
    }
    TextArea = new QScrollArea;
    TextArea->setFrameShape(QFrame::NoFrame);
    TextArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea->setWidget(Text);
    TextArea->setFixedSize(textSize.width() + TextArea->verticalScrollBar()->sizeHint().width(),
                           std::max(heightLeft, 3 * Text->fontMetrics().height()));
    TextArea->viewport()->setBackgroundRole(QPalette::Window);
    grid->addWidget(TextArea, 0, 1);
    OkBtn->installEventFilter(this);
}

// Centred on the screen, not on its owner; screen readers announce the box as an alert, as they do
// a system message box.
void TMessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CentreOnScreen(this);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool TMessageBox::eventFilter(QObject* watched, QEvent* event) {
    // Installed only where the text scrolls.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    static const std::pair<int, QAbstractSlider::SliderAction> scrolls[] = {
        {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, QAbstractSlider::SliderToMaximum}};
    for (const auto& [code, action] : scrolls)
        if (key->key() == code) {
            TextArea->verticalScrollBar()->triggerAction(action);
            return true;
        }
    return false;
}

void ShowOkBox(BoxIcon icon, const QString& caption, const QString& text) {
    // Application-modal: it disables the main window while it is open.
    TMessageBox box(icon, caption, text, mainWindow());
    ShowModal(box);
}

void MessageDlg(const QString& text, TMsgDlgType type) {
    if (type == TMsgDlgType::mtError)
        ShowOkBox(BoxIcon::Error, QStringLiteral("エラー"), text);
    else
        ShowOkBox(BoxIcon::Information, QStringLiteral("情報"), text);
}
