#include "testmain.h"
#include "window/platform/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <vector>

#if defined(MEANDIFF_XCB) && QT_CONFIG(xcb)
#define PLAY_THE_WINDOW_MANAGER 1
#include <xcb/xcb.h>
#endif

namespace {

#ifdef PLAY_THE_WINDOW_MANAGER
// What a window manager writes, written by the test in its place on the X server the tests run on.
xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}
xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}
xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }
void setCardinals(xcb_window_t w, const char* name, xcb_atom_t type, const std::vector<uint32_t>& values) {
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, w, atom(name), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    xcb_flush(connection());
}
void remove(xcb_window_t w, const char* name) {
    xcb_delete_property(connection(), w, atom(name));
    xcb_flush(connection());
}
// _NET_FRAME_EXTENTS: left, right, top, bottom, in device pixels.
void setFrameExtents(QWidget* window, const QMargins& device) {
    setCardinals(static_cast<xcb_window_t>(window->winId()), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL,
                 {uint32_t(device.left()), uint32_t(device.right()), uint32_t(device.top()),
                  uint32_t(device.bottom())});
}
// A window manager that announces itself, and whether it tells frames ahead.
struct PretendWindowManager {
    explicit PretendWindowManager(bool tellsAhead) {
        check = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, check, root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        setCardinals(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        std::vector<uint32_t> supported{atom("_NET_FRAME_EXTENTS")};
        if (tellsAhead)
            supported.push_back(atom("_NET_REQUEST_FRAME_EXTENTS"));
        setCardinals(root(), "_NET_SUPPORTED", XCB_ATOM_ATOM, supported);
    }
    ~PretendWindowManager() {
        remove(root(), "_NET_SUPPORTING_WM_CHECK");
        remove(root(), "_NET_SUPPORTED");
        xcb_destroy_window(connection(), check);
        xcb_flush(connection());
    }
    xcb_window_t check;
};
#endif

QMargins device(const QMargins& m, qreal ratio) {
    const auto d = [ratio](int v) { return static_cast<int>(v * ratio); };
    return {d(m.left()), d(m.top()), d(m.right()), d(m.bottom())};
}

// Where a frame of these margins is centred on the screen's work area.
QRect centredFrame(const QSize& frameSize, const QRect& workArea) {
    QRect r(QPoint(), frameSize);
    r.moveCenter(workArea.center());
    return r;
}

} // namespace

// Where windows open: centred by their frame, as the window manager tells it, in the window's own
// pixels at any scale.
class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    // A window taller or wider than the screen (the main window at a scale of 2 on a small screen)
    // keeps its top-left corner, the title bar, on the screen; the rest runs off the bottom and right.
    void windowLargerThanTheScreenKeepsItsTitleBarOnIt_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("tall");
        QTest::newRow("taller") << QSize(300, 5000) << false << true;
        QTest::newRow("wider") << QSize(5000, 300) << true << false;
        QTest::newRow("both") << QSize(5000, 5000) << true << true;
        QTest::newRow("fits") << QSize(300, 300) << false << false;
    }
    void windowLargerThanTheScreenKeepsItsTitleBarOnIt() {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(bool, tall);
        QWidget window;
        window.resize(size);
        CentreOnScreen(&window);
        const QRect screen = window.screen()->availableGeometry();
        const QRect frame = window.geometry().marginsAdded(window.windowHandle()->frameMargins());
        QCOMPARE(frame.top(), tall ? screen.top() : screen.center().y() - (frame.height() - 1) / 2);
        QCOMPARE(frame.left(), wide ? screen.left() : screen.center().x() - (frame.width() - 1) / 2);
    }

    // Every side of the frame where it belongs: the four margins all differ, so that a side read
    // for another shows.
    void centredGeometryCountsEachSideOfTheFrame() {
        const QRect work(0, 0, 1000, 800);
        const QMargins frame(3, 29, 7, 11); // left, top, right, bottom
        const QRect g = CentredGeometry(QSize(400, 300), frame, work, work);
        // The frame is 410 x 340: from 295,230 to 705,570.
        QCOMPARE(g, QRect(298, 259, 400, 300));
    }

    // The frame the window manager says it drew, read with four different margins, at the scale
    // the tests run at (1, and 2 as on a HiDPI screen): in the window's own pixels.
    void frameOnScreenReadsTheWindowManagersFourMargins() {
#ifndef PLAY_THE_WINDOW_MANAGER
        QSKIP("the frame is the window manager's only under X11");
#else
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the frame is the window manager's only under X11");
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal ratio = window.windowHandle()->devicePixelRatio();
        const QMargins frame(2, 24, 6, 10);
        setFrameExtents(&window, device(frame, ratio));
        const QRect inside = QRect(window.mapToGlobal(QPoint()), window.size());
        QCOMPARE(FrameOnScreen(&window), inside.marginsAdded(frame));
#endif
    }

    // Told ahead (_NET_REQUEST_FRAME_EXTENTS), the frame is centred before the window shows; where
    // the window manager tells it only once the window shows (KWin), the window is centred again by
    // it. Both at the tests' scale.
    void windowIsCentredByTheFrameTheWindowManagerGives_data() {
        QTest::addColumn<bool>("tellsAhead");
        QTest::newRow("told ahead") << true;
        QTest::newRow("told once shown") << false;
    }
    void windowIsCentredByTheFrameTheWindowManagerGives() {
#ifndef PLAY_THE_WINDOW_MANAGER
        QSKIP("the frame is the window manager's only under X11");
#else
        QFETCH(bool, tellsAhead);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the frame is the window manager's only under X11");
        const PretendWindowManager manager(tellsAhead);
        QWidget window;
        window.resize(300, 200);
        window.winId();
        const qreal ratio = window.windowHandle()->devicePixelRatio();
        const QMargins frame(4, 30, 8, 12);
        if (tellsAhead)
            setFrameExtents(&window, device(frame, ratio));
        CentreOnScreen(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!tellsAhead)
            setFrameExtents(&window, device(frame, ratio));
        const QRect wanted = centredFrame(QSize(312, 242), window.screen()->availableGeometry());
        QTRY_COMPARE(FrameOnScreen(&window), wanted);
#endif
    }
};

QOBJECT_TEST(PlacementTest)

#include "placement_test.moc"
