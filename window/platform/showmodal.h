#pragma once

#include <QObject>
#include <QPointer>
#include <QtCore/qnamespace.h>

class QDialog;
class QWidget;

// A modal box's window: a title bar with a close box and nothing else, fixed in size. It asks the
// window manager for no minimise and no maximise: a box minimised on its own would leave the window
// it blocks taking no input, with nothing on screen to say why.
inline constexpr Qt::WindowFlags ModalBoxFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Keeps a box that blocks its owner within the user's reach for as long as it lives, whatever the
// window manager or compositor does: when the owner or another window of the program gets the
// keyboard (a click on it), the box is raised and given the keyboard again; a box minimised after
// all takes its owner with it, and comes back with it. Every modal box and the progress box have
// one while they show.
class BoxGuard : public QObject {
public:
    BoxGuard(QWidget* box, QWidget* owner);

    // The box back on top of its owner, not minimised, with the keyboard.
    void bringBack();
    // Where the window system may refuse a program the keyboard (Wayland: sway only marks a window
    // that asks for it), a box that still lacks it a moment after asking is shown anew, as a new
    // window, which compositors put on top and give the keyboard.
    void showAnewWhereRefused(bool anew) { showAnew_ = anew; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> box_;
    QPointer<QWidget> owner_;
    bool showAnew_ = false;
};

// How a modal box keeps the rest of the program's input away: through Qt's modality, which X11
// window managers also hear of; or by the program itself, where the window system knows no modal
// windows and may hand the keyboard to the window the box blocks (Wayland: sway, mutter, KWin):
// then a key that reaches another window of the program goes to the box, a click there brings the
// box back, and nothing else reaches those windows, nor a request to close them.
enum class Modality { Platform, Program };
Modality ModalityHere();

// Shows a box modally: a nested event loop runs, with the rest of the application taking no input,
// until the box closes; then the window that was active before is active again, with its focus where
// it was, also where no window manager hands the keyboard back. Returns the box's result.
int ShowModal(QDialog& box, Modality modality = ModalityHere());
