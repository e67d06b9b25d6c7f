#include "formtest.h"
#include "testmain.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// How much of the title's box, in a picture of the menu bar, is painted in the highlight colour.
double highlighted(QMenuBar* bar, QAction* title) {
    const QImage picture = bar->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QRect box(bar->actionGeometry(title).topLeft() * scale, bar->actionGeometry(title).size() * scale);
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += picture.pixel(x, y) == highlight;
    return double(count) / (box.width() * box.height());
}

} // namespace

// The keyboard as a Windows-trained user drives the window: the menu bar after Alt or F10, Esc,
// Tab and Shift+Tab across a refused entry, Enter held down on a button.
class KeyboardTest : public FormTest {
    Q_OBJECT

    QMenuBar* bar() const { return form->menuBar(); }
    void altAlone() {
        QWidget* w = QApplication::focusWidget();
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w, Qt::Key_Alt);
    }
    // Each key goes where the keyboard is at that moment, as on a desktop.
    void typeHere(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

private slots:
    // The first title is highlighted while the menu bar has the keyboard, however it got there;
    // Esc gives the keyboard back to the field with its text still selected.
    void menuBarShowsThatItHasTheKeyboard_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt alone") << "alt";
        QTest::newRow("F10") << "f10";
        QTest::newRow("Esc from the open File menu") << "menu";
    }
    void menuBarShowsThatItHasTheKeyboard() {
        QFETCH(QString, how);
        QAction* file = form->miFile->menuAction();
        QCOMPARE(highlighted(bar(), file), 0.0);
        if (how == "alt") {
            altAlone();
        } else if (how == "f10") {
            QTest::keyClick(form->NSamples1, Qt::Key_F10);
        } else {
            QTest::keyClick(form->NSamples1, Qt::Key_F, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), form->miFile);
            QTest::keyClick(form->miFile, Qt::Key_Escape);
            QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        }
        QCOMPARE(QApplication::focusWidget(), bar());
        QCOMPARE(bar()->activeAction(), file);
        const double share = highlighted(bar(), file);
        QVERIFY2(share > 0.3, qPrintable(QString::number(share)));
        bar()->grab().save(picturePath("menubar-" + how));

        QTest::keyClick(bar(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QCOMPARE(highlighted(bar(), file), 0.0);
        typeHere("7"); // replaces the "0", selected as the window opened
        QCOMPARE(form->NSamples1->text(), QStringLiteral("7"));
    }

    // A key the menu bar has no use for goes to the control that had the keyboard, so nothing typed
    // is lost; a second Alt or F10 gives the keyboard back too; Shift+F10 is no menu key.
    void keysTheMenuBarDoesNotUseGoBackToTheControl() {
        altAlone();
        typeHere("12");
        QCOMPARE(form->NSamples1->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QCOMPARE(bar()->activeAction(), nullptr);

        QTest::keyClick(form->NSamples1, Qt::Key_F10);
        tab(); // Tab leaves the field, which stores 12
        QCOMPARE(QApplication::focusWidget(), form->Mean1Edit);
        QCOMPARE(form->Record.Count1, 12);

        altAlone();
        QCOMPARE(QApplication::focusWidget(), bar());
        altAlone();
        QCOMPARE(QApplication::focusWidget(), form->Mean1Edit);
        QTest::keyClick(form->Mean1Edit, Qt::Key_F10);
        QTest::keyClick(bar(), Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), form->Mean1Edit);
        typeHere("5");
        QCOMPARE(form->Mean1Edit->text(), QStringLiteral("5"));

        QTest::keyClick(form->Mean1Edit, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Mean1Edit);
        QCOMPARE(bar()->activeAction(), nullptr);
        QCOMPARE(boxes(), QStringList{});
    }

    // A click on another control while the menu bar has the keyboard leaves the field that had it.
    void clickAfterAltChecksTheFieldThatHadTheKeyboard() {
        form->Mean1Edit->setFocus();
        type("abc");
        altAlone();
        click(form->NSamples2);
        QCOMPARE(boxes(), QStringList{"エラー|'abc' は浮動小数点数ではありません"});
        QCOMPARE(form->Mean1Edit->text(), QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), form->NSamples2);
        QVERIFY(!form->Mean1Edit->hasSelectedText());
    }

    // After a refusal by Shift+Tab the focus is on the previous control, entered as by Shift+Tab.
    void refusalByShiftTabMovesToThePreviousControl() {
        form->Mean1Edit->setFocus();
        type("x");
        QTest::keyClick(form->Mean1Edit, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(boxes(), QStringList{"エラー|'x' は浮動小数点数ではありません"});
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        typeHere("4");
        QCOMPARE(form->NSamples1->text(), QStringLiteral("4"));
    }

    // While the menu bar has the keyboard a title's letter opens its menu and types nothing: Alt,
    // then F opens File; Esc closes it and a second Esc gives the field back its keyboard, its text
    // unchanged and still selected.
    void titleLetterAfterAltOpensItsMenu() {
        altAlone();
        QTest::keyClick(bar(), Qt::Key_F);
        QTRY_COMPARE(QApplication::activePopupWidget(), form->miFile);
        QTest::keyClick(form->miFile, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(bar(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QCOMPARE(form->NSamples1->text(), QStringLiteral("0"));
        QCOMPARE(form->NSamples1->selectedText(), QStringLiteral("0"));
        QCOMPARE(boxes(), QStringList{});
    }

    // Enter held down on a button repeats its key; the command runs once.
    void autoRepeatedEnterRunsTheCommandOnce() {
        form->CopyBtn->setFocus();
        QTest::keyPress(form->CopyBtn, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(form->CopyBtn, &repeat);
        }
        QTest::keyRelease(form->CopyBtn, Qt::Key_Return);
        QCOMPARE(boxes(), QStringList{"情報|クリップボードにコピーしました。"});
    }
};

QOBJECT_TEST(KeyboardTest)

#include "keyboard_test.moc"
