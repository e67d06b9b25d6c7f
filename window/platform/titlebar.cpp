#include "window/platform/titlebar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#ifdef MEANDIFF_WAYLAND
#include <wayland-client.h>
#endif

namespace {

// Whether the compositor draws title bars when asked: it offers the xdg-decoration protocol, which
// Qt then uses. Asked once, on a connection of our own, before any window shows.
bool compositorDrawsTitleBars() {
#ifdef MEANDIFF_WAYLAND
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
#else
    return true; // unknown: Qt's own title bars stay
#endif
}

QToolButton* titleButton(QStyle::StandardPixmap picture, const QString& name, QWidget* bar) {
    auto* b = new QToolButton(bar);
    b->setIcon(bar->style()->standardIcon(picture, nullptr, bar));
    // A title bar's buttons are no stop of the window's Tab order and never take its keyboard.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAccessibleName(name);
    b->setFixedSize(TitleBar::Height - 4, TitleBar::Height - 4);
    return b;
}

} // namespace

bool DrawsOwnTitleBars() {
    static const bool own = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                            qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
                            !compositorDrawsTitleBars();
    return own;
}

TitleBar::TitleBar(QWidget* window, TitleButtons buttons) : QWidget(window) {
    setObjectName(QStringLiteral("TitleBar"));
    setFocusPolicy(Qt::NoFocus);
    if (buttons == TitleButtons::MinimiseAndClose) {
        MinimiseBtn = titleButton(QStyle::SP_TitleBarMinButton, QStringLiteral("最小化"), this);
        connect(MinimiseBtn, &QToolButton::clicked, window, &QWidget::showMinimized);
    }
    CloseBtn = titleButton(QStyle::SP_TitleBarCloseButton, QStringLiteral("閉じる"), this);
    connect(CloseBtn, &QToolButton::clicked, window, &QWidget::close);
    connect(window, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));
    window->installEventFilter(this);
    layOut();
}

// The close box at the right end and the minimise button where a desktop puts it, left of the place
// a maximise button would take: that place stays empty, so a click there from habit does nothing.
void TitleBar::layOut() {
    setGeometry(0, 0, window()->width(), Height);
    const int step = CloseBtn->width() + 2;
    CloseBtn->move(width() - step, 2);
    if (MinimiseBtn)
        MinimiseBtn->move(width() - 3 * step, 2);
    raise();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ActivationChange)) {
        layOut();
        update();
    }
    return false;
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool active = window()->isActiveWindow();
    painter.fillRect(rect(), palette().color(active ? QPalette::Highlight : QPalette::Mid));
    painter.setPen(palette().color(active ? QPalette::HighlightedText : QPalette::WindowText));
    const int buttons = width() - (MinimiseBtn ? MinimiseBtn->x() : CloseBtn->x());
    const QRect text = rect().adjusted(buttons, 0, -buttons, 0);
    painter.drawText(text, Qt::AlignCenter,
                     fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    event->accept();
}

// A double click maximises nothing: the windows that have this bar keep their size.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

TitleBar* AddOwnTitleBar(QWidget* window, TitleButtons buttons) {
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize size = window->size();
    // The window type stays (a dialog belongs to its owner); the compositor is asked for no title bar.
    window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    if (qobject_cast<QMainWindow*>(window)) {
        window->setContentsMargins(0, TitleBar::Height, 0, 0);
    } else if (QLayout* layout = window->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + TitleBar::Height);
        layout->setContentsMargins(margins);
    } else {
        for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                child->move(child->pos() + QPoint(0, TitleBar::Height));
    }
    if (fixed && !(window->layout() && window->layout()->sizeConstraint() == QLayout::SetFixedSize))
        window->setFixedSize(size + QSize(0, TitleBar::Height));
    return new TitleBar(window, buttons);
}

TitleBar* OwnTitleBarWhereNeeded(QWidget* window, TitleButtons buttons) {
    return DrawsOwnTitleBars() ? AddOwnTitleBar(window, buttons) : nullptr;
}
