/*
 * Checks the path locateHelpFile returns for bare names and full paths, using an empty file made
 * for the test in ../share/meandiff, seen from the test program's folder.
 */
#include "testmain.h"
#include "window/platform/helpviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

// Where the help viewer finds a help file.
class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    // Beside the executable first; where that file is absent, in an installation's data folder.
    void helpFileIsFoundBesideTheProgramOrInTheDataFolder() {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        QVERIFY(QDir().mkpath(programFolder.filePath("../share/meandiff")));
        // Paths are compared as strings, so the ".." must go: /b/bin/../share becomes /b/share.
        const QString installed = QDir::cleanPath(programFolder.filePath("../share/meandiff/installed.hlp"));
        QFile(installed).open(QIODevice::WriteOnly);
        const QString beside = programFolder.filePath("meandiff.hlp");
        QCOMPARE(locateHelpFile(QStringLiteral("meandiff.hlp")), beside);
        QCOMPARE(locateHelpFile(beside), beside);
        QCOMPARE(locateHelpFile(QStringLiteral("installed.hlp")), installed);
        // A full path to an absent file also leads to the data folder's file of that name.
        QCOMPARE(locateHelpFile(programFolder.filePath("installed.hlp")), installed);
        // Found in neither place, the path comes back unchanged.
        QCOMPARE(locateHelpFile(QStringLiteral("/nonexistent/other.hlp")),
                 QStringLiteral("/nonexistent/other.hlp"));
        QFile::remove(installed);
    }
};

QOBJECT_TEST(HelpViewerTest)

#include "helpviewer_test.moc"
