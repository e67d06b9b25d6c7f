/*
 * Runs ChangeFileExt over a table of paths: the _data slot fills the rows, and QTest calls the
 * slot of the same name once for each, comparing the whole resulting string.
 */
#include "testmain.h"
#include "window/platform/filenames.h"

#include <QTest>

// The help file's name from the program's: the extension replaced as the original platform did.
class FileNamesTest : public QObject {
    Q_OBJECT

private slots:
    void changeFileExtCutsAtTheLastDotOfTheName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("windows") << "D:\\tools\\calc.exe"
                                 << "D:\\tools\\calc.hlp";
        QTest::newRow("posix, no extension") << "/usr/bin/meandiff"
                                             << "/usr/bin/meandiff.hlp";
        // The only dot is in the folder's name, so nothing is cut and the extension is added; a
        // cut at the string's last dot would give "/opt/app.hlp".
        QTest::newRow("dot in a folder") << "/opt/app.d/meandiff"
                                         << "/opt/app.d/meandiff.hlp";
        QTest::newRow("dot in a windows folder") << "C:\\a.b\\prog"
                                                 << "C:\\a.b\\prog.hlp";
        QTest::newRow("two dots") << "/x/meandiff.tar.gz"
                                  << "/x/meandiff.tar.hlp";
        QTest::newRow("drive only") << "C:prog.exe"
                                    << "C:prog.hlp";
        // A colon ends the folder part as a slash does: the dot before it stays.
        QTest::newRow("dot before a colon") << "a.b:prog"
                                            << "a.b:prog.hlp";
        // A leading dot counts as the extension's, so all of ".meandiff" is replaced.
        QTest::newRow("hidden file") << "/home/u/.meandiff"
                                     << "/home/u/.hlp";
        QTest::newRow("empty") << ""
                               << ".hlp";
    }
    void changeFileExtCutsAtTheLastDotOfTheName() {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(ChangeFileExt(path, QStringLiteral(".hlp")), result);
    }
};

QOBJECT_TEST(FileNamesTest)

#include "filenames_test.moc"
