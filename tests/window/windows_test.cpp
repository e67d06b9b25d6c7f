#include "formtest.h"
#include "testmain.h"
#include "window/aboutbox.h"
#include "window/platform/helpviewer.h"
#include "window/platform/messagedlg.h"
#include "window/platform/placement.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

namespace {

// What the window system is told of a window: which window it belongs to, and whether it offers
// minimise and maximise.
QString belonging(QWidget* w, QWidget* owner) {
    QStringList problems;
    if (!w->windowHandle() || w->windowHandle()->transientParent() != owner->windowHandle())
        problems << "does not belong to the main window";
    if (w->windowFlags() & Qt::WindowMinimizeButtonHint)
        problems << "offers minimise";
    if (w->windowFlags() & Qt::WindowMaximizeButtonHint)
        problems << "offers maximise";
    return w->windowTitle() + ": " + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(u','));
}

} // namespace

// The program's windows as the window system sees them: every box belongs to the main window, so
// that it stays above it, and a modal one cannot be minimised or maximised away from it; where the
// windows open; how a short message fills its box.
class WindowsTest : public FormTest {
    Q_OBJECT

private slots:
    void everyBoxBelongsToTheMainWindow() {
        QStringList seen;
        answerer.inspectNext([&](TMessageBox* box) { seen << belonging(box, form); });
        click(form->CalcBtn); // sizes of 0: the sample-size error
        QCOMPARE(boxes(), QStringList{"エラー|標本数が少なすぎます。"});
        answerer.inspectNext([&](TMessageBox* box) { seen << belonging(box, form); });
        click(form->CopyBtn);
        QCOMPARE(boxes(), QStringList{"情報|クリップボードにコピーしました。"});
        QTimer::singleShot(0, this, [&] {
            auto* box = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << belonging(box, form);
            box->BitBtn1->click();
        });
        form->miHAbout->trigger();
        QCOMPARE(seen, (QStringList{"エラー: ok", "情報: ok", "バージョン情報: ok"}));

        // The help viewer belongs to it too, as a window of its own: it may be minimised.
        click(form->HelpBtn);
        QTextBrowser* viewer = helpViewerWindow();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->windowHandle()->transientParent(), form->windowHandle());
    }

    // Once the About box is closed the main window has the keyboard again, its focus where it was,
    // also where no window manager hands it back.
    void mainWindowHasTheKeyboardAgainAfterTheAboutBox() {
        form->Mean1Edit->setFocus();
        QTimer::singleShot(0, this, [] {
            if (auto* box = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget()))
                box->BitBtn1->click();
        });
        form->miHAbout->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), form);
        QCOMPARE(QApplication::focusWidget(), form->Mean1Edit);
    }

    // The general error display belongs to the main window as well, whichever window is active.
    void generalErrorBelongsToTheMainWindow() {
        QString seen;
        answerer.inspectNext([&](TMessageBox* box) { seen = belonging(box, form); });
        enterInputs({"25", "1000", "1", "25", "0", "1"});
        click(form->IsSdKnown);
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{"平均値の差の検定|浮動小数点数のオーバーフロー."});
        QCOMPARE(seen, QStringLiteral("平均値の差の検定: ok"));
    }

    // A short message takes one line: the box is as wide as its text needs, not wrapped after a few
    // characters.
    void shortMessageTakesOneLine() {
        QStringList problems;
        answerer.inspectNext([&](TMessageBox* box) {
            if (box->Text->text() != box->text())
                problems << "shown as " + box->Text->text();
            const int needed = box->Text->fontMetrics().horizontalAdvance(box->text());
            if (box->Text->width() < needed)
                problems << QStringLiteral("%1 wide for a text %2 wide").arg(box->Text->width()).arg(needed);
        });
        click(form->CopyBtn);
        QCOMPARE(boxes(), QStringList{"情報|クリップボードにコピーしました。"});
        QCOMPARE(problems, QStringList{});
    }

    // The main window opens centred on the screen.
    void mainWindowOpensCentredOnTheScreen() {
        const QRect screen = form->screen()->availableGeometry();
        const QPoint off = FrameOnScreen(form).center() - screen.center();
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
    }

    // Where the room is smaller than the window (a scale of 2 on a small screen), the window is no
    // larger than the room and its client area scrolls: every control can be reached, the results
    // too, while the menu bar stays put. Given room again it is as it was, with nothing to scroll.
    void windowSmallerThanItsClientScrollsIt() {
        const QSize natural = form->size();
        const QPoint menuAt = form->menuBar()->pos();
        form->FitInto(QSize(480, 300));
        QVERIFY2(form->width() <= 480 && form->height() <= 300,
                 qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
        QCOMPARE(form->menuBar()->pos(), menuAt);
        QTRY_VERIFY(form->ClientArea->verticalScrollBar()->isVisible());
        QVERIFY(!form->ClientArea->horizontalScrollBar()->isVisible());
        const auto inView = [this](QWidget* w) {
            const QRect shown(w->mapTo(form->ClientArea->viewport(), QPoint()), w->size());
            return form->ClientArea->viewport()->rect().contains(shown);
        };
        QVERIFY(inView(form->NSamples1));
        QVERIFY(!inView(form->ProbTEdit));
        // Tab by Tab to the p value: each control that takes the keyboard comes into view.
        for (QWidget* w = QApplication::focusWidget(); w != form->ProbTEdit;
             w = QApplication::focusWidget()) {
            tab();
            QVERIFY2(inView(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
        }
        form->FitInto(QSize(5000, 5000));
        QCOMPARE(form->size(), natural);
        QTRY_VERIFY(!form->ClientArea->verticalScrollBar()->isVisible());
        QCOMPARE(form->centralWidget()->size(), QSize(432, 404));
    }
};

QOBJECT_TEST(WindowsTest)

#include "windows_test.moc"
