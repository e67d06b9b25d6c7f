#include "window/platform/helpviewer.h"

#include "window/platform/placement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>

namespace {

QPointer<QTextBrowser> viewer;

QString anchorOf(unsigned context) { return QStringLiteral("context-%1").arg(context); }

// A new viewer is no larger than the owner's screen leaves room for, with a frame (a scale of 2 on a
// small screen), and opens centred on the owner.
void centreOn(QWidget* viewer, QWidget* owner) {
    const QRect screen = owner->screen()->availableGeometry();
    viewer->setScreen(owner->screen());
    viewer->resize(viewer->size().boundedTo(screen.size() - QSize(16, 48)));
    CentreOnWindow(viewer, owner);
}

// A new viewer belongs to the window that asked for it (or the active one): it opens on it, stays
// above it, and gives the keyboard back to it when it closes, also where no window manager would;
// one already open stays where the user put it. Esc and Ctrl+W close it, as they close a document
// window.
QTextBrowser* openViewer(QWidget* owner) {
    if (viewer)
        return viewer;
    if (!owner)
        owner = QApplication::activeWindow();
    viewer = new QTextBrowser(owner);
    // A window of its own, which the window system keeps above its owner (transient for it under
    // X11, its child under Wayland), resizable, with its own minimise and maximise.
    viewer->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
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
