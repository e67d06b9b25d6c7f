#pragma once

#include <QString>

// Commands understood by the help viewer, with the values the help system has always used.
enum HelpCommandValue : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3 };

// Our help viewer. A help file is an HTML document (UTF-8) with one anchor "context-N" per help
// context number. HELP_CONTENTS shows the document from its top, HELP_CONTEXT the topic of the
// context number data (the top where the file has no such topic), HELP_QUIT closes the viewer. A
// relative file name is looked for beside the executable. The viewer reports a missing or
// unreadable file itself, in its own window; the caller never sees an error.
void WinHelp(const QString& helpFile, unsigned command, unsigned data);

// For tests: the viewer's window, or nullptr while it has never been opened.
class QTextBrowser;
QTextBrowser* helpViewerWindow();
