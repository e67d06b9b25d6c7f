#include "window/platform/placement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

// The window manager is asked where Qt speaks to an X server, and the build has the X library.
#if defined(MEANDIFF_XCB) && QT_CONFIG(xcb)
#define ASK_THE_WINDOW_MANAGER 1
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace {

#ifdef ASK_THE_WINDOW_MANAGER

// How long the window manager is given to tell a new window's frame. It answers within a few
// milliseconds; one that does not answer at all leaves the window placed as if it had no frame.
constexpr std::chrono::milliseconds FrameAnswerWait{500};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The X connection and the window's X id, where the window is an X window.
struct XWindow {
    xcb_connection_t* connection;
    xcb_window_t id;
};

std::optional<XWindow> xWindow(QWidget* window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    return XWindow{x11->connection(), static_cast<xcb_window_t>(window->winId())};
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootOf(const XWindow& w) {
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(w.connection, xcb_query_tree(w.connection, w.id), nullptr));
    return tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The 32-bit values of a property, or none where the window has no such property.
std::optional<std::vector<uint32_t>> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                              xcb_atom_t type) {
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The frame the window manager draws, or has said it will draw, around the window: left, right, top,
// bottom, in device pixels.
std::optional<QMargins> frameExtents(const XWindow& w) {
    const auto values =
        property(w.connection, w.id, atom(w.connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (!values || values->size() != 4)
        return std::nullopt;
    const auto v = [&](int i) { return static_cast<int>((*values)[i]); };
    return QMargins(v(0), v(2), v(1), v(3));
}

// Whether a window manager runs that tells a new window's frame before it shows.
bool tellsFramesAhead(const XWindow& w, xcb_window_t root) {
    xcb_connection_t* c = w.connection;
    if (!property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW))
        return false;
    const auto supported = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return supported && std::find(supported->begin(), supported->end(),
                                  atom(c, "_NET_REQUEST_FRAME_EXTENTS")) != supported->end();
}

// The frame a window that has not shown yet will get: asked of the window manager, which sets it on
// the window at once. None where no window manager frames windows.
QMargins comingFrame(const XWindow& w) {
    xcb_connection_t* c = w.connection;
    const xcb_window_t root = rootOf(w);
    if (root == XCB_WINDOW_NONE || !tellsFramesAhead(w, root))
        return {};
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = w.id;
    request.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    // The answer is a property change on our window, whose event Qt's own event reader takes: the
    // property itself is read until it is there.
    const auto deadline = std::chrono::steady_clock::now() + FrameAnswerWait;
    do {
        if (const auto extents = frameExtents(w))
            return *extents;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// The device pixels of a QMargins in the window's own, device-independent pixels.
QMargins scaled(const QMargins& m, qreal ratio) {
    const auto r = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    return {r(m.left()), r(m.top()), r(m.right()), r(m.bottom())};
}

#endif

qreal pixelRatio(QWidget* window) {
    return window->windowHandle() ? window->windowHandle()->devicePixelRatio() : window->devicePixelRatioF();
}

} // namespace

QMargins ComingFrame(QWidget* window) {
    window->winId(); // the window as the window manager will see it
#ifdef ASK_THE_WINDOW_MANAGER
    if (const auto x = xWindow(window))
        return scaled(comingFrame(*x), pixelRatio(window));
#endif
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

namespace {

#ifdef ASK_THE_WINDOW_MANAGER

// Whether a window manager runs at all.
bool windowManagerRuns(const XWindow& w) {
    const xcb_window_t root = rootOf(w);
    return root != XCB_WINDOW_NONE &&
           property(w.connection, root, atom(w.connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
}

// Once the window manager has framed a window placed before it showed, the frame it actually drew
// is centred on the same area: a window manager that tells no frame ahead (KWin), or one that told
// it too late (a busy machine), left the window placed as if it had no frame, or another. The frame
// is looked for until it is there, each time the event loop is free, for as long as the window
// shows and at most FrameLookTime.
constexpr std::chrono::milliseconds FrameLookTime{10000};
constexpr std::chrono::milliseconds FrameLookInterval{10};

void centreOnceFramed(QWidget* window, const QRect& area, const QMargins& assumed, const FrameFit& fit) {
    const auto x = xWindow(window);
    if (!x || !windowManagerRuns(*x))
        return;
    auto* timer = new QTimer(window);
    const auto deadline = std::chrono::steady_clock::now() + FrameLookTime;
    QObject::connect(timer, &QTimer::timeout, window, [=, w = QPointer<QWidget>(window)] {
        if (!w || std::chrono::steady_clock::now() > deadline) {
            timer->deleteLater();
            return;
        }
        if (!w->isVisible())
            return;
        const auto extents = frameExtents(*x);
        if (!extents)
            return;
        timer->deleteLater();
        const QMargins frame = scaled(*extents, pixelRatio(w));
        if (frame != assumed) {
            if (fit)
                fit(frame);
            PlaceCentredWithFrame(w, area, frame);
        }
    });
    timer->start(FrameLookInterval);
}

#endif

} // namespace

QRect FrameOnScreen(QWidget* window) {
#ifdef ASK_THE_WINDOW_MANAGER
    if (const auto x = xWindow(window)) {
        // Where the window is on its screen and which frame it has, from the X server and the window
        // manager themselves.
        const xcb_window_t root = rootOf(*x);
        const ReplyPtr<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x->connection, xcb_translate_coordinates(x->connection, x->id, root, 0, 0), nullptr));
        if (origin) {
            const qreal ratio = pixelRatio(window);
            const QPoint topLeft(static_cast<int>(std::lround(origin->dst_x / ratio)),
                                 static_cast<int>(std::lround(origin->dst_y / ratio)));
            return QRect(topLeft, window->size()) + scaled(frameExtents(*x).value_or(QMargins()), ratio);
        }
    }
#endif
    return window->frameGeometry();
}

QRect CentredGeometry(const QSize& size, const QMargins& frame, const QRect& area, const QRect& workArea) {
    QRect place(QPoint(), size.grownBy(frame));
    place.moveCenter(area.center());
    const QPoint last(std::max(workArea.left(), workArea.right() + 1 - place.width()),
                      std::max(workArea.top(), workArea.bottom() + 1 - place.height()));
    place.moveTopLeft(QPoint(std::clamp(place.left(), workArea.left(), last.x()),
                             std::clamp(place.top(), workArea.top(), last.y())));
    return QRect(place.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void PlaceCentredWithFrame(QWidget* window, const QRect& area, const QMargins& frame) {
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = window->screen();
    // Placed by the window's own rectangle, inside the frame, which the window manager keeps where it
    // is asked to put it. (move() would place the frame where Qt knows one, and Qt's frame is the
    // one this placement does not trust.)
    window->setGeometry(CentredGeometry(window->size(), frame, area, WorkArea(screen)));
}

void PlaceCentred(QWidget* window, const QRect& area, const FrameFit& fit) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        if (fit)
            fit(ComingFrame(window));
        return; // the compositor places windows
    }
    const QMargins frame = ComingFrame(window);
    if (fit)
        fit(frame);
    PlaceCentredWithFrame(window, area, frame);
#ifdef ASK_THE_WINDOW_MANAGER
    centreOnceFramed(window, area, frame, fit);
#endif
}

QRect WorkArea(const QScreen* screen) {
    const QRect available = screen->availableGeometry();
    return available.isEmpty() ? screen->geometry() : available;
}

void CentreOnScreen(QWidget* window, const FrameFit& fit) {
    PlaceCentred(window, WorkArea(window->screen()), fit);
}

void CentreOnWindow(QWidget* window, QWidget* owner) { PlaceCentred(window, FrameOnScreen(owner)); }
