/*
 * Drives the main window by clicks, keys and menu commands, and checks the report it copies, the
 * help viewer and the about box. Tests act on form, then read what came of it: the system
 * clipboard, the viewer from helpViewerWindow, or the message boxes from boxes(). Each box is
 * given as its title and text joined by a bar. boxes() has to start afresh after each call, since
 * copy() expects exactly one confirmation every time. Windows close and become active through the
 * event loop, so such states are waited for with the QTRY macros.
 */
#include "formtest.h"
#include "testmain.h"
#include "window/aboutbox.h"
#include "window/application.h"
#include "window/platform/clipboard.h"
#include "window/platform/filenames.h"
#include "window/platform/helpviewer.h"
#include "window/platform/radiogroup.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>

namespace {

const QString Confirmation = QStringLiteral("情報|クリップボードにコピーしました。");

// The report's lines, CR LF taken off; a report that does not end with CR LF gets a marker line.
QStringList lines(const QString& report) {
    // A report that ends with CR LF splits into its lines and one empty piece, which is dropped.
    // The marker line otherwise makes the comparison with the expected lines fail.
    QStringList l = report.split(QStringLiteral("\r\n"));
    if (l.last().isEmpty())
        l.removeLast();
    else
        l << QStringLiteral("(no final CR LF)");
    return l;
}

// The first eight lines of a report, label and value parted by a TAB, for the inputs 9, 48, 6, 11,
// 41, 5 at the level 0.05, two-sided.
const QStringList InputLines{"標本数１\t9",  "平均値１\t48",  "標準偏差１\t6",  "標本数２\t11",
                             "平均値２\t41", "標準偏差２\t5", "有意水準\t0.05", "検定方法\t両側検定"};

// Refuses every text, as a clipboard that another program holds open.
class HeldClipboard : public TClipboard {
public:
    HeldClipboard() : TClipboard(nullptr) {}
    // Throws before anything reaches the real clipboard, so its earlier text can be checked
    // afterwards.
    void SetAsText(const QString&) override { throw EClipboardException(); }
};

} // namespace

// Qt Test runs the private slots as tests; copy() stands outside them and is only a helper.
// Q_OBJECT in a .cpp file needs the .moc include at the end.
class CommandsTest : public FormTest {
    Q_OBJECT

    QString copy() {
        click(form->CopyBtn);
        const QStringList seen = boxes();
        // QCOMPARE cannot be used in a function that returns a string. The unexpected boxes are
        // returned in place of the report, so the caller's comparison fails and shows them.
        if (seen != QStringList{Confirmation})
            return QStringLiteral("unexpected boxes: ") + seen.join(u'/');
        return QGuiApplication::clipboard()->text();
    }

private slots:
    void reportBeforeAnyCalculation() {
        QCOMPARE(lines(copy()),
                 (QStringList{"標本数１\t0", "平均値１\t0", "標準偏差１\t0", "標本数２\t0", "平均値２\t0",
                              "標準偏差２\t0", "有意水準\t0.05", "検定方法\t両側検定", "Ｆ値\t", "確率\t",
                              "ｔ値\t", "確率\t", "自由度\t", "結論", "計算されていません。"}));
    }

    void reportAfterATTestThenAZTest() {
        // The expected figures can be checked by hand: F = 36/25 = 1.44, and 9 + 11 - 2 = 18
        // degrees of freedom. The pooled variance is (8*36 + 10*25)/18 = 29.89, so t =
        // 7/sqrt(29.89*(1/9 + 1/11)) = 2.8487.
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn);
        const QString tReport = copy();
        QCOMPARE(lines(tReport),
                 (InputLines + QStringList{"Ｆ値\t1.44", "確率\t0.289119731701092", "ｔ値\t2.84869369397304",
                                           "確率\t0.0106616676096133", "自由度\t18", "結論",
                                           "等分散の仮定は棄却されませんでした。",
                                           "帰無仮説は有意水準 0.05 で棄却されました。",
                                           "自由度 18 におけるＰの値は", "0.0106616676096133", "です。"}));

        // Item 11 is labelled by the caption at the moment of copying.
        click(form->IsSdKnown);
        // Nothing has been calculated since, so the number is still the t value under the new
        // label. The line breaks on both sides make the match cover the whole line.
        QVERIFY(copy().contains(QStringLiteral("\r\nｚ値\t2.84869369397304\r\n")));

        click(form->CalcBtn);
        const QStringList z = lines(copy());
        // One line fewer than the 19 of the t-test: the sentence on equal variances is left out,
        // so the one on the null hypothesis moves up to index 14.
        QCOMPARE(z.size(), 18);
        QCOMPARE(z.mid(8, 5),
                 (QStringList{"Ｆ値\t1.44", "確率\t0.289119731701092", "ｚ値\t" + form->TValueEdit->text(),
                              "確率\t" + form->ProbTEdit->text(), "自由度\t18"}));
        QCOMPARE(z.at(14), QStringLiteral("帰無仮説は有意水準 0.05 で棄却されました。"));
    }

    // The report copies the window's texts as they stand, even one no check has read yet.
    void reportTakesTheTextsAsTheyStand() {
        form->NSamples1->setFocus();
        type(" $10");
        click(form->SigLevel->button(1));
        form->Mean1Edit->setFocus();
        type("1.0x");
        // Triggering the command leaves the focus in Mean1Edit, so "1.0x" is copied without having
        // been checked.
        form->miFCopyToClipboard->trigger();
        QCOMPARE(boxes(), QStringList{Confirmation});
        const QStringList report = lines(QGuiApplication::clipboard()->text());
        QCOMPARE(report.mid(0, 2), (QStringList{"標本数１\t $10", "平均値１\t1.0x"}));
        QCOMPARE(report.at(6), QStringLiteral("有意水準\t0.01"));
    }

    void clipboardThatCannotBeOpenedReachesTheGeneralErrorDisplay() {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        HeldClipboard held;
        form->Clip = &held;
        click(form->CopyBtn);
        // The error is the only box: no confirmation may follow a failed copy.
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|クリップボードを開くことができません."});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void helpCommandShowsTheContentsAndF1TheWindowsTopic() {
        click(form->HelpBtn);
        QTextBrowser* viewer = helpViewerWindow();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(Application::instance()->HelpFile(),
                 ChangeFileExt(Application::instance()->ExeName(), QStringLiteral(".hlp")));
        QVERIFY(viewer->toPlainText().contains(QStringLiteral("目次")));
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);

        // The viewer has become the active window, so the form is made active again before F1 is
        // sent to one of its fields.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(form->NSamples1, Qt::Key_F1);
        QTRY_VERIFY(viewer->verticalScrollBar()->value() > 0); // at topic 1, below the contents

        WinHelp(Application::instance()->HelpFile(), HELP_QUIT, 0);
        QTRY_VERIFY(!helpViewerWindow());
    }

    // The viewer opens as near the main window's centre as the screen lets it, and Esc and Ctrl+W
    // close it.
    void helpViewerOpensOnTheWindowAndClosesByKey() {
        // The window is moved first, so the viewer has to follow where it is now and not a place
        // fixed beforehand.
        form->move(form->pos() + QPoint(40, 10));
        QTest::keyClick(form->NSamples1, Qt::Key_F1);
        QTextBrowser* viewer = helpViewerWindow();
        QVERIFY(viewer && viewer->isVisible());
        const QRect screen = form->screen()->availableGeometry();
        const QRect frame = viewer->frameGeometry();
        QVERIFY(screen.contains(frame));
        // Both frames count with title bar and borders. QRect's centre is in whole pixels, so the
        // check below allows 2 pixels of rounding.
        const QPoint off = frame.center() - form->frameGeometry().center();
        // Off the centre only where an edge of the screen holds it back.
        QVERIFY2(qAbs(off.x()) <= 2 || frame.left() == screen.left() || frame.right() == screen.right(),
                 qPrintable(QString::number(off.x())));
        QVERIFY2(qAbs(off.y()) <= 2 || frame.top() == screen.top() || frame.bottom() == screen.bottom(),
                 qPrintable(QString::number(off.y())));
        // The viewer has the keyboard. (A window counts as active for Qt while the window it belongs
        // to is: the keyboard itself is waited for.)
        QTRY_COMPARE(QApplication::activeWindow(), viewer);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY(!helpViewerWindow());

        // A closed viewer must be able to open again; this time it is closed by the other key.
        click(form->HelpBtn);
        QVERIFY(helpViewerWindow());
        QTRY_COMPARE(QApplication::activeWindow(), helpViewerWindow());
        QTest::keyClick(helpViewerWindow(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!helpViewerWindow());
    }

    void f1WithAMenuOpenAsksForContextZero() {
        QTest::keyClick(form->NSamples1, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), form->miFile);
        QTest::keyClick(form->miFile, Qt::Key_F1);
        QTextBrowser* viewer = helpViewerWindow();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);
        // F1 may or may not have closed the menu. One left open would take the keys of whatever
        // comes next.
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    }

    void altHRunsTheHelpButton() {
        QTest::keyClick(form->NSamples1, Qt::Key_H, Qt::AltModifier);
        QVERIFY(helpViewerWindow() && helpViewerWindow()->isVisible());
        // No popup may be open: the key has to reach the button and not open a menu.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // Latin letters and digits are drawn in one font family throughout the help document, whether
    // they follow Japanese text ("(0.05 または 0.01)") or Latin text ("Alt+R").
    void helpDocumentDrawsLatinAndDigitsInOneFamily() {
        click(form->HelpBtn);
        QTextBrowser* viewer = helpViewerWindow();
        QVERIFY(viewer && viewer->isVisible());
        QTextDocument* document = viewer->document();
        // Inserting a family again replaces its example, so the message shows the last place where
        // each family was met.
        QMap<QString, QString> families; // family, an example of its text
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            document->documentLayout()->blockBoundingRect(block); // lays the block out
            const QString text = block.text();
            for (int i = 0; i < text.size(); ++i) {
                // Only ASCII letters and digits count; Japanese text and full-width forms may use
                // another font.
                if (text.at(i).unicode() >= 0x80 || !text.at(i).isLetterOrNumber())
                    continue;
                // Asks for one character at a time, because font fallback can change the font
                // within a block. The raw font is the one really drawn with, whatever family the
                // format asks for.
                for (const QGlyphRun& run : block.layout()->glyphRuns(i, 1))
                    families.insert(run.rawFont().familyName(), text.mid(std::max(0, i - 4), 10));
            }
        }
        // An empty map fails too, so a document without any Latin text or glyphs does not pass.
        QVERIFY2(families.size() == 1, qPrintable(QStringList(families.keys()).join(u',') + " in " +
                                                  QStringList(families.values()).join(u',')));
    }

    void missingHelpFileIsReportedByTheViewerAlone() {
        WinHelp(QStringLiteral("/nonexistent/meandiff.hlp"), HELP_CONTENTS, 0);
        QVERIFY(helpViewerWindow()->toPlainText().contains(QStringLiteral("/nonexistent/meandiff.hlp")));
        QCOMPARE(boxes(), QStringList{});
    }

    void refusedFieldOpensNoHelpOnThatClick() {
        form->Mean1Edit->setFocus();
        type("abc");
        // The click takes the focus from Mean1Edit. The check refuses the text, and the button's
        // own action must not follow.
        click(form->HelpBtn);
        QCOMPARE(boxes(), QStringList{"エラー|'abc' は浮動小数点数ではありません"});
        // Either no viewer exists or one exists unseen; both mean that no help was opened.
        QVERIFY(!helpViewerWindow() || !helpViewerWindow()->isVisible());
        form->Mean1Edit->setFocus();
        type("abc");
        form->miHContents->trigger(); // no check from the menu
        QVERIFY(helpViewerWindow() && helpViewerWindow()->isVisible());
    }

    // Enter presses OK; Esc and F1 do nothing; each box is new and gone once closed.
    void aboutBoxClosesOnEnterButNotOnEsc() {
        QStringList steps;
        QPointer<TAboutBox> first;
        // The timer is set before the command, because trigger() returns only when the modal box
        // is closed. The function runs inside the box's own event loop and only notes what it
        // sees; the comparison follows once the box is gone.
        QTimer::singleShot(0, this, [&] {
            first = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (!first)
                return;
            steps << first->windowTitle()
                  << QString::number(first->width()) + "x" + QString::number(first->height());
            QTest::keyClick(first, Qt::Key_Escape);
            steps << (first->isVisible() ? "open after Esc" : "closed by Esc");
            QTest::keyClick(first, Qt::Key_F1);
            steps << (helpViewerWindow() ? "help after F1" : "no help after F1");
            // Enter has to come last: it closes the box, and trigger() would not return without
            // it.
            QTest::keyClick(first, Qt::Key_Return);
        });
        form->miHAbout->trigger();
        QCOMPARE(steps, (QStringList{"バージョン情報", "292x166", "open after Esc", "no help after F1"}));
        // The QPointer turns null when the box is deleted, which may happen only after trigger()
        // has returned.
        QTRY_VERIFY(!first); // freed
        QPointer<TAboutBox> second;
        QTimer::singleShot(0, this, [&] {
            second = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (second)
                second->BitBtn1->click();
        });
        form->miHAbout->trigger();
        QVERIFY(!second);
    }
};

QOBJECT_TEST(CommandsTest)

#include "commands_test.moc"
