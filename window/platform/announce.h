#pragma once

#include <QString>

class QWidget;

// Has screen readers say text now, once, politely (after what they are saying): an announcement
// from source, as a live region's change is announced. Where no screen reader listens it does
// nothing.
void Announce(QWidget* source, const QString& text);

// The text on one line, its line breaks (CR LF, CR, LF) as spaces: what a screen reader says in one
// breath.
QString OneLine(const QString& text);
