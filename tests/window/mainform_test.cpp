/*
 * Checks the main window from the outside: values are typed into the six inputs, a command is run,
 * and the result texts, the boxes and the focus are compared. A field's text is checked and stored
 * when the focus leaves it, and calculations use the stored record, not the text on screen. Many
 * cases turn on that difference, because a mouse click moves the focus while a menu command or an
 * access key does not. The fixture supplies a new window for each test, so the cases depend on no
 * order among themselves.
 */
#include "formtest.h"
#include "testmain.h"
#include "window/application.h"
#include "window/mainform.h"
#include "window/platform/helpviewer.h"
#include "window/platform/radiogroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

namespace {
// In the "caption|text" form that boxes() returns. Refused entries share this caption, while
// calculation errors come under the window's title.
const QString GuardBox = QStringLiteral("エラー|標本数が少なすぎます。");
}

class MainFormTest : public FormTest {
    Q_OBJECT

private slots:
    void startsAsTheWindowOpens() {
        QCOMPARE(form->windowTitle(), QStringLiteral("平均値の差の検定"));
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        for (QLineEdit* e : {form->NSamples1, form->Mean1Edit, form->Sd1Edit, form->NSamples2,
                             form->Mean2Edit, form->Sd2Edit})
            QCOMPARE(e->text(), QStringLiteral("0"));
        // The order is that of results(): F, its P, t, degrees of freedom, its P, conclusion.
        QCOMPARE(results(), (QStringList{"", "", "", "", "", "計算されていません。"}));
        QCOMPARE(form->Label9->text(), QStringLiteral("ｔ値"));
        QCOMPARE(form->SigLevel->ItemText(), QStringLiteral("0.05"));
        QCOMPARE(form->KindOfTest->ItemIndex(), 0);
        QVERIFY(!form->IsSdKnown->isChecked());
        QCOMPARE(form->ProbTEdit->toolTip(), QStringLiteral("確率変数が上の値よりも大きくなる確率"));
        QVERIFY(form->NSamples1->toolTip().isEmpty());
        QCOMPARE(form->centralWidget()->size(), QSize(432, 404));
    }

    // The inputs go in as size, mean and SD of one sample, then of the other. F is 36 / 25 = 1.44
    // and the degrees of freedom are 9 + 11 - 2 = 18. The pooled variance is (8 * 36 + 10 * 25) /
    // 18 = 29.89, which makes t = 7 / 2.457 = 2.849. P for F is above 0.05 and P for t below it,
    // hence one hypothesis kept and the other rejected in the conclusion.
    void workedExampleTypedAndCalculated() {
        enterInputs({"9", "48", "6", "11", "41", "5"});
        QCOMPARE(QApplication::focusWidget(), form->IsSdKnown);
        click(form->CalcBtn);
        QCOMPARE(results(),
                 (QStringList{"1.44", "0.289119731701092", "2.84869369397304", "18", "0.0106616676096133",
                              "等分散の仮定は棄却されませんでした。\r\n"
                              "帰無仮説は有意水準 0.05 で棄却されました。\r\n"
                              "自由度 18 におけるＰの値は\r\n"
                              "0.0106616676096133\r\n"
                              "です。"}));
    }

    void zTestAfterTTestKeepsTheTTestFields() {
        enterInputs({"25", "52", "10", "25", "47", "10"});
        click(form->CalcBtn);
        const QStringList t = results();
        click(form->IsSdKnown);
        QCOMPARE(form->Label9->text(), QStringLiteral("ｚ値"));
        QVERIFY(!form->FValueEdit->isEnabled() && !form->ProbFEdit->isEnabled() &&
                !form->DegFreeEdit->isEnabled());
        QCOMPARE(results(), t); // the switch touches no text
        // The second button selects the one-sided test, which decides the outcome here: z = 5 /
        // sqrt(100/25 + 100/25) = 1.768 has 0.0385 in one tail, below 0.05, but would have 0.077
        // in two.
        click(form->KindOfTest->button(1));
        click(form->CalcBtn);
        // t[0], t[1] and t[3] are the F value, its P and the degrees of freedom from the t test: a
        // z test leaves these disabled fields as they were and rewrites the other three.
        QCOMPARE(results(), (QStringList{t[0], t[1], "1.76776695296637", t[3], "0.0385499358717709",
                                         "帰無仮説は有意水準 0.05 で棄却されました。\r\n"
                                         "Ｐの値は\r\n"
                                         "0.0385499358717709\r\n"
                                         "です。"}));
        click(form->IsSdKnown);
        QVERIFY(form->FValueEdit->isEnabled() && form->ProbFEdit->isEnabled() &&
                form->DegFreeEdit->isEnabled());
        QCOMPARE(form->Label9->text(), QStringLiteral("ｔ値"));
    }

    // A new window holds sizes of 0, so Calculate is refused before it writes a result.
    void guardRefusesLeavingTheResults() {
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{GuardBox});
        QCOMPARE(results(), (QStringList{"", "", "", "", "", "計算されていません。"}));
    }

    void floatingPointErrorsReachTheGeneralErrorDisplay_data() {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("sdKnown");
        QTest::addColumn<QString>("message");
        // The same inputs fail differently by test: z divides the mean difference -1 by a standard
        // error of 0, a division by zero, whereas the t test meets the variance ratio 0 / 0, an
        // invalid operation.
        QTest::newRow("zero SDs, z") << QStringList{"5", "1", "0", "5", "2", "0"} << true
                                     << "0 による浮動小数点数除算.";
        QTest::newRow("zero SDs, t") << QStringList{"5", "1", "0", "5", "2", "0"} << false
                                     << "不正な浮動小数点数演算命令.";
        // Here z itself is finite, 1000 / sqrt(0.08) or about 3536; the overflow is reported for a
        // value that lies far out in the tail.
        QTest::newRow("z beyond the normal")
            << QStringList{"25", "1000", "1", "25", "0", "1"} << true << "浮動小数点数のオーバーフロー.";
    }
    void floatingPointErrorsReachTheGeneralErrorDisplay() {
        QFETCH(QStringList, inputs);
        QFETCH(bool, sdKnown);
        QFETCH(QString, message);
        // A successful calculation comes first, so the later comparison with before shows that
        // real results survive the error, not just empty fields.
        enterInputs({"10", "5", "2", "12", "4", "3"});
        click(form->CalcBtn);
        const QStringList before = results();
        enterInputs(inputs);
        form->IsSdKnown->setChecked(sdKnown);
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|" + message});
        QCOMPARE(results(), before);
    }

    // Each row enters an accepted text and then a refused one. What comes back is the stored
    // number written out anew, not the earlier text: "1.50" returns as 1.5, "1e1" as 10, " 7"
    // without its space.
    void refusedEntryRestoresThePreviousValueInNormalForm_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("restored");
        QTest::newRow("mean") << "Mean1Edit"
                              << "1.50"
                              << "x"
                              << "'x' は浮動小数点数ではありません"
                              << "1.5";
        QTest::newRow("sd, exponent") << "Sd2Edit"
                                      << "1e1"
                                      << "1..2"
                                      << "'1..2' は浮動小数点数ではありません"
                                      << "10";
        QTest::newRow("beyond double") << "Mean2Edit"
                                       << " 7"
                                       << "1e400"
                                       << "浮動小数点数のオーバーフロー"
                                       << "7";
        // Sizes accept a $ prefix for hexadecimal, so "$10" is stored as 16 and restored in
        // decimal.
        QTest::newRow("size, fraction") << "NSamples2"
                                        << "$10"
                                        << "1.5"
                                        << "'1.5' は整数ではありません"
                                        << "16";
        // A negative size passes the field's check, which only asks for an integer; whether a
        // sample is large enough is judged when calculating.
        QTest::newRow("size, emptied") << "NSamples1"
                                       << "-3"
                                       << ""
                                       << "'' は整数ではありません"
                                       << "-3";
    }
    void refusedEntryRestoresThePreviousValueInNormalForm() {
        QFETCH(QString, field);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        QFETCH(QString, restored);
        // Looked up by object name, so the names in the data rows must match those set on the
        // form's edits.
        auto* edit = form->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setFocus();
        type(accepted);
        tab();
        QCOMPARE(edit->text(), accepted); // accepted text stays as typed
        // Remembers where Tab leads after an accepted entry; a refusal must end on the same
        // control instead of holding the user in the field.
        QWidget* next = QApplication::focusWidget();
        edit->setFocus();
        type(refused);
        tab();
        QCOMPARE(boxes(), QStringList{"エラー|" + message});
        QCOMPARE(edit->text(), restored);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // The press moves the focus, the field refuses its text, and the box interrupts the click: the
    // target receives the focus but its command does not run. A second click leaves no edit field
    // and so works normally.
    void refusalCancelsTheClickThatMovedTheFocus() {
        enterInputs({"10", "5", "2", "12", "4", "3"});
        form->Mean1Edit->setFocus();
        type("abc");
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{"エラー|'abc' は浮動小数点数ではありません"});
        QCOMPARE(form->ConclusionLabel->text(), QStringLiteral("計算されていません。"));
        QCOMPARE(QApplication::focusWidget(), form->CalcBtn);
        click(form->CalcBtn); // the second click calculates with the previous value
        // Mean1Edit is back at 5, so the pooled variance is (9 * 4 + 11 * 9) / 20 = 6.75 and t =
        // (5 - 4) / sqrt(6.75 * (1/10 + 1/12)) = 0.899.
        QCOMPARE(form->TValueEdit->text(), QStringLiteral("0.898933149950989"));

        // A check box and a radio button change state on a click, so a cancelled one must leave
        // them unchecked. Both start unchecked, which is what makes the test below meaningful.
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(form->IsSdKnown),
                                   static_cast<QAbstractButton*>(form->SigLevel->button(1))}) {
            form->Sd1Edit->setFocus();
            type("?");
            click(b);
            QCOMPARE(boxes(), QStringList{"エラー|'?' は浮動小数点数ではありません"});
            QVERIFY2(!b->isChecked(), qPrintable(b->text()));
            QCOMPARE(QApplication::focusWidget(), b);
        }

        form->NSamples1->setFocus();
        type("ten");
        click(form->ExitBtn);
        QCOMPARE(boxes(), QStringList{"エラー|'ten' は整数ではありません"});
        QVERIFY(form->isVisible());
        click(form->ExitBtn);
        QVERIFY(!form->isVisible());
    }

    // A press and a release, as two events with the error box answered between them, on a control
    // whose click a refusal cancels: no command runs, no check box changes, and the button is not
    // left pressed. A plain click then works.
    void pressAndReleaseWhileAFieldRefusesRunNoCommand_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Calculate") << "CalcBtn";
        QTest::newRow("Copy") << "CopyBtn";
        QTest::newRow("Help") << "HelpBtn";
        QTest::newRow("Exit") << "ExitBtn";
        QTest::newRow("known SDs") << "IsSdKnown";
    }
    void pressAndReleaseWhileAFieldRefusesRunNoCommand() {
        QFETCH(QString, control);
        auto* button = form->findChild<QAbstractButton*>(control);
        QVERIFY(button);
        enterInputs({"9", "48", "6", "11", "41", "5"});
        // What each command leaves behind.
        const auto effects = [this] {
            QStringList seen = boxes();
            if (form->ConclusionLabel->text() != QStringLiteral("計算されていません。"))
                seen << "calculated";
            if (helpViewerWindow() && helpViewerWindow()->isVisible())
                seen << "help";
            if (!form->isVisible())
                seen << "closed";
            if (form->IsSdKnown->isChecked())
                seen << "ticked";
            return seen;
        };
        form->Mean1Edit->setFocus();
        type("abc");
        const QPoint middle = button->rect().center();
        // The press alone takes the focus from Mean1Edit, so the refusal box has come and gone
        // before the release is sent.
        QTest::mousePress(button, Qt::LeftButton, {}, middle);
        QCOMPARE(boxes(), QStringList{"エラー|'abc' は浮動小数点数ではありません"});
        QTest::mouseRelease(button, Qt::LeftButton, {}, middle);
        QCOMPARE(effects(), QStringList{});
        QVERIFY(!button->isDown());
        click(button);
        // Guards the empty comparison above: if a plain click left no trace either, that
        // comparison would prove nothing about the refusal.
        QVERIFY2(!effects().isEmpty(), "a plain click does nothing either");
        answerer.takeSeen();
    }

    // Menu commands and access keys move no focus, so the field being typed in is not checked:
    // the command works on what the record holds.
    void menuCommandAndAccessKeyRunWithoutAFieldCheck() {
        enterInputs({"0", "5", "2", "10", "5", "2"});
        form->NSamples1->setFocus();
        type("10");
        // The field shows 10 but the record still holds 0, so the guard refuses. The access key
        // below meets the same state, and only the Tab after it stores the 10.
        form->miFCalc->trigger();
        QCOMPARE(boxes(), QStringList{GuardBox});
        QTest::keyClick(form->NSamples1, Qt::Key_R, Qt::AltModifier);
        QCOMPARE(boxes(), QStringList{GuardBox});
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        tab();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        QCOMPARE(boxes(), QStringList{});
        // Both means are 5, so t is 0 and the two-sided P is 1.
        QCOMPARE(form->ProbTEdit->text(), QStringLiteral("1"));

        form->Sd1Edit->setFocus();
        type("not a number");
        // The window closes with an invalid text in the field; a box raised on the way would be
        // left for cleanup() to report.
        QTest::keyClick(form->Sd1Edit, Qt::Key_X, Qt::AltModifier);
        QVERIFY(!form->isVisible());
    }

    void exitFromTheMenuSkipsTheFieldCheck() {
        form->Mean1Edit->setFocus();
        type("abc");
        // trigger() runs the action directly, with no focus change that could set off the check of
        // "abc".
        form->miFExit->trigger();
        QVERIFY(!form->isVisible());
    }

    void tabOrderWithAndWithoutKnownSds_data() {
        QTest::addColumn<bool>("sdKnown");
        QTest::addColumn<QStringList>("order");
        // A radio group takes one Tab stop, on its checked button, and is listed by that button's
        // caption; the other controls appear by object name. The closing NSamples1 in both rows
        // shows that the order wraps around.
        const QStringList common{"NSamples1", "Mean1Edit", "Sd1Edit",   "NSamples2",
                                 "Mean2Edit", "Sd2Edit",   "IsSdKnown", "0.05",
                                 "両側検定",  "CalcBtn",   "ExitBtn",   "TValueEdit"};
        QTest::newRow("t") << false
                           << common + QStringList{"DegFreeEdit", "ProbTEdit", "ProbFEdit", "FValueEdit",
                                                   "HelpBtn",     "CopyBtn",   "NSamples1"};
        // With known SDs the F value, its P and the degrees of freedom are disabled, so Tab passes
        // over them.
        QTest::newRow("z") << true << common + QStringList{"ProbTEdit", "HelpBtn", "CopyBtn", "NSamples1"};
    }
    void tabOrderWithAndWithoutKnownSds() {
        QFETCH(bool, sdKnown);
        QFETCH(QStringList, order);
        form->IsSdKnown->setChecked(sdKnown);
        form->NSamples1->setFocus();
        QStringList seen;
        for (int i = 0; i < order.size(); ++i) {
            // The focus is noted before Tab is sent, so the list begins with the starting field.
            QWidget* f = QApplication::focusWidget();
            auto* radio = qobject_cast<QRadioButton*>(f);
            seen << (radio ? radio->text() : f->objectName());
            tab();
        }
        QCOMPARE(seen, order);
    }

    void altHRunsTheHelpButtonAndAltFOpensTheFileMenu() {
        QTest::keyClick(form->NSamples1, Qt::Key_H, Qt::AltModifier);
        // No popup may be open: Alt+H has to reach the button and not a menu title, and it leaves
        // the focus in the field.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QTest::keyClick(form->NSamples1, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), form->miFile);
        QTest::keyClick(form->miFile, Qt::Key_Escape);
    }

    void savesAPictureOfTheWindow() {
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn);
        // The platform name is part of the file name, so runs on different platforms keep separate
        // pictures. The picture is not compared with another; the test fails only if it cannot be
        // saved.
        const QString platform = QGuiApplication::platformName();
        QVERIFY(form->grab().save(QStringLiteral(PICTURE_DIR "/mainform-%1.png").arg(platform)));
    }
};

QOBJECT_TEST(MainFormTest)

#include "mainform_test.moc"
