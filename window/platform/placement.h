#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;

// Where the program's windows open, as the original platform placed its forms: centred on the
// screen or on the window they belong to, frame and title bar included.
//
// A window manager frames a window only once it shows, so before that Qt knows no frame for it;
// and Qt measures the frame of a shown window once, at its first move or resize, which can come
// before the window manager has finished the frame (none yet, or the first 1 x 1 one). A window
// centred on such a measure lands about half a title bar low, or on the screen's corner. Under X11
// the frames are therefore asked of the window manager itself: the one a shown window has
// (_NET_FRAME_EXTENTS) and the one a new window will get, which it tells before the window shows
// (_NET_REQUEST_FRAME_EXTENTS). Where the window manager cannot tell it ahead (KWin) or tells it
// late, the window is centred again by the frame it actually got, as soon as it has one. Without a
// window manager there is no frame; elsewhere Qt's own measure stands (none offscreen; under
// Wayland the compositor places windows itself).

// The frame a top-level window that has not shown yet will get, as far as it can be known before it
// shows (asked of the window manager under X11).
QMargins ComingFrame(QWidget* window);

// The frame of a shown top-level window as the user sees it, title bar and borders included.
QRect FrameOnScreen(QWidget* window);

// Places a top-level window that has not shown yet, at its present size, so that its frame is
// centred on area, as far as the work area of area's screen allows: inside the work area where the
// frame fits, and where it does not, with its top-left corner (the title bar) inside it, the rest
// running off the bottom and right as on any desktop.
// fit, where given, is told the frame before each placement (ahead, and again once the window is
// framed, where the frame differs): a window that must fit the screen sizes itself to it there.
using FrameFit = std::function<void(const QMargins& frame)>;
void PlaceCentred(QWidget* window, const QRect& area, const FrameFit& fit = {});

// The same with a frame already known: where the window's own rectangle goes so that its frame is
// centred on area within workArea, as above.
void PlaceCentredWithFrame(QWidget* window, const QRect& area, const QMargins& frame);
QRect CentredGeometry(const QSize& size, const QMargins& frame, const QRect& area, const QRect& workArea);

// The work area of a screen, the screen less its panels and docks: the whole screen where the
// system tells none.
QRect WorkArea(const QScreen* screen);

// Centred on the work area of the window's screen (the main window, the message boxes, the About
// box), or on the frame of the window it belongs to (the progress box, the help viewer).
void CentreOnScreen(QWidget* window, const FrameFit& fit = {});
void CentreOnWindow(QWidget* window, QWidget* owner);
