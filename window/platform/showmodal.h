#pragma once

class QDialog;

// Shows a box modally: a nested event loop runs, with the rest of the application disabled, until
// the box closes; then the window that was active before is active again, with its focus where it
// was, also where no window manager hands the keyboard back. Returns the box's result.
int ShowModal(QDialog& box);
