#pragma once

#include <QString>

class QWidget;

// Commands understood by the help viewer, with the values the help system has always used.
enum HelpCommandValue : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3 };

// Our help viewer. A help file is an HTML document (UTF-8) with one anchor "context-N" per help
// context number. HELP_CONTENTS shows the document from its top, HELP_CONTEXT the topic of the
// context number data (the top where the file has no such topic), HELP_QUIT closes the viewer. The
// file is found by locateHelpFile. The viewer reports a missing or unreadable file itself, in its
// own window; the caller never sees an error. It belongs to owner (or, without one, to the active
// window), which it opens centred on and stays above, and Esc, Ctrl+W, its close box and Alt+F4
// close it.
void WinHelp(const QString& helpFile, unsigned command, unsigned data, QWidget* owner = nullptr);

// Where a help file is read from: as named, a relative name beside the executable; where that file
// is absent, the file of the same name in the installation's data folder, ../share/meandiff from the
// executable's folder; where that is absent too, the path as named, for the viewer to report.
QString locateHelpFile(const QString& helpFile);

// For tests: the viewer's window, or nullptr while it has never been opened.
class QTextBrowser;
QTextBrowser* helpViewerWindow();
