/*
 * Shows an HTML help document in one shared browser window that is built on demand and reused by
 * later requests. A request resolves the file's path, gets the window, loads the document into it,
 * brings it to the front and only then scrolls to a topic. A failed load still shows the window,
 * since the error text is put there.
 */
#include "window/helpviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

namespace {

// Turns null by itself once the closed window is deleted, so the next request builds a new one
// instead of using a dangling pointer.
QPointer<QTextBrowser> viewer;

QString anchorOf(unsigned context) { return QStringLiteral("context-%1").arg(context); }

QTextBrowser* openViewer() {
    if (!viewer) {
        viewer = new QTextBrowser;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        // The viewer stands apart: it neither keeps the program running nor ends it.
        viewer->setAttribute(Qt::WA_QuitOnClose, false);
        viewer->setWindowTitle(QStringLiteral("meandiff ヘルプ"));
        viewer->setOpenExternalLinks(false);
        viewer->resize(640, 560);
    }
    return viewer;
}

bool load(QTextBrowser* browser, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        browser->setWindowTitle(QStringLiteral("meandiff ヘルプ"));
        browser->setPlainText(QStringLiteral("ヘルプ ファイル \"%1\" を開くことができません。")
                                  .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    browser->setHtml(QString::fromUtf8(file.readAll()));
    // The document names itself in the title bar.
    const QString title = browser->documentTitle();
    browser->setWindowTitle(title.isEmpty() ? QStringLiteral("meandiff ヘルプ") : title);
    return true;
}

} // namespace

QString locateHelpFile(const QString& helpFile) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString path = QDir::isAbsolutePath(helpFile) ? helpFile : programFolder.filePath(helpFile);
    if (QFileInfo::exists(path))
        return path;
    // An installation keeps the document in its data folder, <prefix>/share/meandiff, while the
    // program is in <prefix>/bin.
    const QString installed =
        programFolder.filePath(QStringLiteral("../share/meandiff/") + QFileInfo(path).fileName());
    // With the program in /usr/bin, "a.html" is tried as /usr/bin/a.html, then as
    // /usr/share/meandiff/a.html. When neither exists the first path is returned, and load names
    // it in its message.
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : path;
}

void WinHelp(const QString& helpFile, unsigned command, unsigned data) {
    if (command == HELP_QUIT) {
        // Quitting comes before any path lookup, so it never creates a window just to close it.
        if (viewer)
            viewer->close();
        return;
    }
    const QString path = locateHelpFile(helpFile);
    QTextBrowser* browser = openViewer();
    const bool loaded = load(browser, path);
    browser->show();
    browser->raise();
    browser->activateWindow();
    if (loaded && command == HELP_CONTEXT)
        browser->scrollToAnchor(anchorOf(data)); // once shown: scrolling needs the laid-out page
}

QTextBrowser* helpViewerWindow() { return viewer; }
