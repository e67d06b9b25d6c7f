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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> box_;
    QPointer<QWidget> owner_;
};

// Shows a box modally: a nested event loop runs, with the rest of the application disabled, until
// the box closes; then the window that was active before is active again, with its focus where it
// was, also where no window manager hands the keyboard back. Returns the box's result.
int ShowModal(QDialog& box);
