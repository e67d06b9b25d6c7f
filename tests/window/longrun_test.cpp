#include "formtest.h"
#include "testmain.h"
#include "window/backgroundrun.h"
#include "window/progressbox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

namespace {

// Sizes whose F sum runs a billion terms: seconds on any machine.
const QStringList LongRun{"1000000000", "1", "1", "1000000000", "0", "1"};

// The cursor a user sees over w: the application's override cursor while one is set, else the
// cursor of w or of the nearest ancestor that sets one.
Qt::CursorShape shownCursor(const QWidget* w) {
    if (const QCursor* c = QGuiApplication::overrideCursor())
        return c->shape();
    for (; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_SetCursor) || w->isWindow())
            return w->cursor().shape();
    return Qt::ArrowCursor;
}

} // namespace

class LongRunTest : public FormTest {
    Q_OBJECT

    // Clicks Calculate and, once its progress box shows, runs during() inside the calculation's own
    // wait; returns when the calculation has ended. Whether during() ran is the result.
    bool calculateWithBox(const std::function<void(TProgressBox*)>& during) {
        bool ran = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            BackgroundRun* run = form->activeRun();
            if (!run || !run->progressBox() || !run->progressBox()->isVisible())
                return;
            poll.stop();
            ran = true;
            during(run->progressBox());
        });
        poll.start(10);
        click(form->CalcBtn);
        return ran;
    }

    // The window with the worked example calculated and the inputs of a long run accepted.
    void prepareLongRun() {
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn);
        enterInputs(LongRun);
    }

private slots:
    void longRunShowsItsProgressAndCancelChangesNothing() {
        prepareLongRun();
        const QStringList before = results();
        const meandiff::TestRecord record = form->Record;
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

        const bool shown = calculateWithBox([&](TProgressBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("計算中"));
            QCOMPARE(box->Message->text(), QStringLiteral("計算しています…"));
            QCOMPARE(box->CancelBtn->text(), QStringLiteral("キャンセル"));
            // Centred on the main window, which it belongs to.
            QVERIFY((box->frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <= 8);
            QCOMPARE(box->windowHandle()->transientParent(), form->windowHandle());
            QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            const int first = box->Bar->value();
            QTRY_VERIFY(box->Bar->value() > first); // the sums move on while the window lives
            // The window takes no other command meanwhile, and keeps none for later.
            click(form->CopyBtn);
            QTest::keyClick(form->NSamples1, Qt::Key_C, Qt::AltModifier);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(shown);
        QCOMPARE(boxes(), QStringList{});
        QCOMPARE(results(), before);
        QVERIFY(form->Record == record);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(!form->activeRun());

        // The cancel button does the same, and the next run starts afresh.
        QVERIFY(calculateWithBox([this](TProgressBox* box) { click(box->CancelBtn); }));
        QCOMPARE(results(), before);
        QVERIFY(form->Record == record);
    }

    // The box asks for the keyboard as it appears, but where no window manager hands it over the
    // main window keeps it: Esc there cancels too. The busy cursor shows only while a run lasts, and
    // the main window has the keyboard again afterwards.
    void escInTheMainWindowCancelsAndTheBusyCursorGoes() {
        prepareLongRun();
        QCOMPARE(shownCursor(form), Qt::ArrowCursor); // after the worked example
        const QStringList before = results();
        QVERIFY(calculateWithBox([&](TProgressBox* box) {
            QTRY_COMPARE(QApplication::activeWindow(), box);
            QCOMPARE(shownCursor(form), Qt::BusyCursor);
            QTest::keyClick(form->NSamples1, Qt::Key_Escape);
        }));
        QCOMPARE(results(), before);
        QCOMPARE(shownCursor(form), Qt::ArrowCursor);
        QTRY_VERIFY(form->isActiveWindow());

        enterInputs({"25", "1000", "1", "25", "0", "1"}); // a run that fails
        click(form->IsSdKnown);
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|浮動小数点数のオーバーフロー."});
        QCOMPARE(shownCursor(form), Qt::ArrowCursor);
    }

    // During a run the busy cursor shows over the whole window at once, over the fields and the
    // button under the pointer as over the background; each control has its own cursor back however
    // the run ends: done, refused, failed, cancelled.
    void busyCursorCoversTheWholeWindowDuringARun() {
        const QList<const QWidget*> controls{form,         form->NSamples1, form->CalcBtn,
                                             form->Label1, form->ProbTEdit, form->IsSdKnown};
        const auto cursors = [&] {
            QStringList shapes;
            for (const QWidget* w : controls)
                shapes << w->objectName() + "=" + QString::number(shownCursor(w));
            return shapes;
        };
        const QStringList normal = cursors();
        QVERIFY(!normal.contains("NSamples1=" + QString::number(Qt::BusyCursor)));
        QStringList busy;
        for (const QWidget* w : controls)
            busy << w->objectName() + "=" + QString::number(Qt::BusyCursor);

        prepareLongRun();
        QStringList during;
        QVERIFY(calculateWithBox([&](TProgressBox* box) {
            during = cursors();
            click(box->CancelBtn);
        }));
        QCOMPARE(during, busy);
        QCOMPARE(cursors(), normal);
        QTRY_VERIFY(form->isActiveWindow());

        form->NSamples1->setFocus();
        type("0");
        tab();
        click(form->CalcBtn); // refused: the sample is too small
        QCOMPARE(boxes(), QStringList{"エラー|標本数が少なすぎます。"});
        QCOMPARE(cursors(), normal);
        enterInputs({"25", "1000", "1", "25", "0", "1"});
        click(form->IsSdKnown);
        click(form->CalcBtn); // failed
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|浮動小数点数のオーバーフロー."});
        QCOMPARE(cursors(), normal);
        click(form->IsSdKnown);
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn); // done
        QCOMPARE(form->DegFreeEdit->text(), QStringLiteral("18"));
        QCOMPARE(cursors(), normal);
    }

    // A run writes its texts in the format the locale had when it started: a locale that changes
    // meanwhile, as the system announces it on this thread, changes the next run's texts, and the
    // worker reads nothing that this thread writes (the ThreadSanitizer build runs this case).
    void localeChangedDuringARunChangesOnlyTheNextRunsTexts() {
        enterInputs({"30000000", "1", "1", "30000000", "0", "1.0001"}); // a fifth of a second
        form->ProgressDelay = std::chrono::milliseconds(0);
        std::optional<UsersLocale> comma;
        QVERIFY(calculateWithBox(
            [&](TProgressBox*) { comma.emplace(QLocale(QLocale::German, QLocale::Germany)); }));
        QCOMPARE(form->FValueEdit->text(), QStringLiteral("1.00020001"));
        QVERIFY(form->ConclusionLabel->text().contains(QStringLiteral("有意水準 0.05 で")));

        QTRY_VERIFY(form->isActiveWindow());
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn);
        QCOMPARE(form->ProbFEdit->text(), QStringLiteral("0,289119731701092"));
        QVERIFY(form->ConclusionLabel->text().contains(QStringLiteral("有意水準 0,05 で")));
    }

    void closingTheWindowDuringARunEndsIt() {
        prepareLongRun();
        QVERIFY(calculateWithBox([&](TProgressBox*) { form->close(); }));
        QVERIFY(!form->isVisible());
        QCOMPARE(boxes(), QStringList{});
    }

    // A run that stops on an error keeps the steps it completed, as a run in the window always has;
    // the result texts stay.
    void failedRunKeepsTheStepsItCompleted() {
        enterInputs({"9", "48", "6", "11", "41", "5"});
        click(form->CalcBtn);
        const QStringList before = results();
        const meandiff::TestRecord pooled = form->Record;
        enterInputs({"25", "1000", "1", "25", "0", "1"});
        click(form->IsSdKnown);
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|浮動小数点数のオーバーフロー."});
        QCOMPARE(results(), before);
        QCOMPARE(form->Record.TestMode, meandiff::TestKind::Z);
        QCOMPARE(form->Record.ZValue, 1000 / std::sqrt(0.08));
        QCOMPARE(form->Record.ProbT, pooled.ProbT);
        QCOMPARE(form->Record.FValue, pooled.FValue);
    }
};

QOBJECT_TEST(LongRunTest)

#include "longrun_test.moc"
