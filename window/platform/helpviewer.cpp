#include "window/platform/helpviewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>

#include <algorithm>

namespace {

QPointer<QTextBrowser> viewer;

QString anchorOf(unsigned context) { return QStringLiteral("context-%1").arg(context); }

// Places a new viewer centred on owner, as near as the owner's screen allows, and no larger than
// that screen leaves room for (a scale of 2 on a small screen).
void centreOn(QWidget* viewer, QWidget* owner) {
    const QRect screen = owner->screen()->availableGeometry();
    viewer->setScreen(owner->screen());
    viewer->resize(viewer->size().boundedTo(screen.size() - QSize(16, 48))); // room for a frame
    QRect place(QPoint(), viewer->size());
    place.moveCenter(owner->frameGeometry().center());
    const QPoint last(std::max(screen.left(), screen.x() + screen.width() - place.width()),
                      std::max(screen.top(), screen.y() + screen.height() - place.height()));
    viewer->move(std::clamp(place.left(), screen.left(), last.x()),
                 std::clamp(place.top(), screen.top(), last.y()));
}

// A new viewer opens on the window that asked for it (or the active one), and gives the keyboard
// back to that window when it closes, also where no window manager would; one already open stays
// where the user put it. Esc and Ctrl+W close it, as they close a document window.
QTextBrowser* openViewer(QWidget* owner) {
    if (viewer)
        return viewer;
    viewer = new QTextBrowser;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The viewer stands apart: it neither keeps the program running nor ends it.
    viewer->setAttribute(Qt::WA_QuitOnClose, false);
    viewer->setWindowTitle(QStringLiteral("meandiff ヘルプ"));
    viewer->setOpenExternalLinks(false);
    viewer->resize(640, 560);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(keys, viewer);
        QObject::connect(close, &QShortcut::activated, viewer, &QWidget::close);
    }
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner && owner->isVisible()) {
        centreOn(viewer, owner);
        QObject::connect(viewer, &QObject::destroyed, owner, [owner] {
            if (owner->isVisible())
                owner->activateWindow();
        });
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
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : path;
}

void WinHelp(const QString& helpFile, unsigned command, unsigned data, QWidget* owner) {
    if (command == HELP_QUIT) {
        if (viewer)
            viewer->close();
        return;
    }
    const QString path = locateHelpFile(helpFile);
    QTextBrowser* browser = openViewer(owner);
    const bool loaded = load(browser, path);
    browser->show();
    browser->raise();
    browser->activateWindow();
    if (loaded && command == HELP_CONTEXT)
        browser->scrollToAnchor(anchorOf(data)); // once shown: scrolling needs the laid-out page
}

QTextBrowser* helpViewerWindow() { return viewer; }
