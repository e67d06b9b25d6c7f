#pragma once

#include <QtCore/qnamespace.h>

class QDialog;

// A modal box's window: a title bar with a close box and nothing else, fixed in size. It asks the
// window manager for no minimise and no maximise: a box minimised on its own would leave the window
// it blocks taking no input, with nothing on screen to say why.
inline constexpr Qt::WindowFlags ModalBoxFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Shows a box modally: a nested event loop runs, with the rest of the application disabled, until
// the box closes; then the window that was active before is active again, with its focus where it
// was, also where no window manager hands the keyboard back. Returns the box's result.
int ShowModal(QDialog& box);
