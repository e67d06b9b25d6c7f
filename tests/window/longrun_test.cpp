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

    // The bar, read while the sums run: its value over its maximum is the share of the terms done,
    // and it moves on towards the end.
    void progressBarFollowsTheSumsMidRun() {
        prepareLongRun();
        QStringList problems;
        QVERIFY(calculateWithBox([&](TProgressBox* box) {
            const meandiff::RunControl& control = form->activeRun()->control();
            const auto share = [&] { return double(control.termsDone()) / double(control.termsToDo()); };
            int last = -1;
            for (int reading = 0; reading < 4 && problems.isEmpty(); ++reading) {
                if (!QTest::qWaitFor([&] { return box->Bar->value() > last; })) {
                    problems << QStringLiteral("the bar stays at %1").arg(box->Bar->value());
                    break;
                }
                const double shown = double(box->Bar->value() - box->Bar->minimum()) /
                                     double(box->Bar->maximum() - box->Bar->minimum());
                const double done = share();
                // Shown at the last update, a moment ago: a little behind at most.
                if (shown > done + 0.001 || shown < done - 0.05)
                    problems << QStringLiteral("the bar shows %1 of the way, the sums have done %2")
                                    .arg(shown)
                                    .arg(done);
                last = box->Bar->value();
            }
            if (last >= box->Bar->maximum())
                problems << QStringLiteral("the bar is at its end while the sums run");
            click(box->CancelBtn);
        }));
        QCOMPARE(problems, QStringList{});
    }

    // The bar's share for given terms: in proportion, within one step of its scale, never past its
    // ends, also for counts near the largest a run has.
    void progressBarShowsTheShareOfTheTerms_data() {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("toDo");
        QTest::addColumn<double>("share");
        QTest::newRow("none done") << qint64(0) << qint64(1000000000) << 0.0;
        QTest::newRow("a third") << qint64(1) << qint64(3) << 1.0 / 3;
        QTest::newRow("half of 2^41") << (qint64(1) << 40) << (qint64(1) << 41) << 0.5;
        QTest::newRow("nearly all") << qint64(999999) << qint64(1000000) << 0.999999;
        QTest::newRow("all") << qint64(7) << qint64(7) << 1.0;
        QTest::newRow("more than expected") << qint64(12) << qint64(10) << 1.0;
        QTest::newRow("nothing expected yet") << qint64(5) << qint64(0) << 0.0;
    }
    void progressBarShowsTheShareOfTheTerms() {
        QFETCH(qint64, done);
        QFETCH(qint64, toDo);
        QFETCH(double, share);
        TProgressBox box(form);
        box.setProgress(done, toDo);
        const QProgressBar* bar = box.Bar;
        const int steps = bar->maximum() - bar->minimum();
        QVERIFY(steps >= 100);
        const double shown = double(bar->value() - bar->minimum()) / steps;
        QVERIFY2(
            shown <= share + 1e-12 && shown > share - 1.0 / steps - 1e-12,
            qPrintable(
                QStringLiteral("%1 of %2 steps for a share of %3").arg(bar->value()).arg(steps).arg(share)));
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
