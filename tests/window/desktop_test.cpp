/*
 * Drives the program's main window through Qt Test the way a desktop user would: by keys, clicks,
 * menus, pictures of the window and the accessibility interface. Each private slot is one test. It
 * acts on the inherited form and then compares the controls' texts, the focus, or the messages
 * that boxes() hands back. An entry is stored and checked when the focus leaves its field, so the
 * tests press Tab or click elsewhere before they expect a message or a stored value. Several tests
 * expect the starting zero or the not-calculated text although others calculate, so they count on
 * a fresh form for each test.
 */
#include "engine/stats/testprocedure.h"
#include "engine/texts/numtext.h"
#include "formtest.h"
#include "testmain.h"
#include "window/aboutbox.h"
#include "window/platform/radiogroup.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// Whether a row of the picture holds nothing but the colour of its first pixel.
bool blankRow(const QImage& image, int y, int left, int right) {
    // The range is half open: left is examined, right is not. An empty range counts as blank.
    for (int x = left; x < right; ++x)
        if (image.pixel(x, y) != image.pixel(left, y))
            return false;
    // A single pixel of another colour, such as the edge of a glyph, is enough to get false
    // instead of this.
    return true;
}

} // namespace

// The window as a person meets it on a desktop: the first keystroke, text that fits, the keys a
// Windows-trained user presses, a comma locale, Qt's own texts and what a screen reader says.
class DesktopTest : public FormTest {
    Q_OBJECT

    void typeHere(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

private slots:
    // Typing right after the start replaces the "0", as after a Tab.
    void firstKeystrokeReplacesTheZero() {
        // No setFocus() comes first on purpose: the window itself must open with the focus in
        // NSamples1 and its text selected. Were the "0" not selected, the keys would be added to
        // it and give "0-3" or "-30".
        typeHere("-3");
        QCOMPARE(form->NSamples1->text(), QStringLiteral("-3"));
        // Leaving the field runs its check. A negative whole number passes it here without a
        // message.
        tab();
        QCOMPARE(boxes(), QStringList{});
    }

    // After a refused entry the control the focus moved to is entered as by Tab, whether the focus
    // moved by Tab or by a click.
    void afterARefusalTypingReplacesTheNextFieldsText() {
        // The refusal does not hold the focus back: it moves on to Sd1Edit with that field's text
        // selected, so the "9" sent to the focused widget stands alone.
        form->Mean1Edit->setFocus();
        type("abc");
        tab();
        QCOMPARE(boxes(), QStringList{"エラー|'abc' は浮動小数点数ではありません"});
        typeHere("9");
        QCOMPARE(form->Sd1Edit->text(), QStringLiteral("9"));

        // The "9" is no longer selected once typed, so the x is appended and makes "9x". This time
        // a click takes the focus away, and the check must run just the same.
        QTest::keyClick(form->Sd1Edit, Qt::Key_X);
        click(form->NSamples2);
        // Only the second message is expected here, so boxes() has to return what was reported
        // since its last call and not the whole history.
        QCOMPARE(boxes(), QStringList{"エラー|'9x' は浮動小数点数ではありません"});
        typeHere("8");
        QCOMPARE(form->NSamples2->text(), QStringLiteral("8"));
    }

    // The longest conclusions there are take eight lines; laid 12 pixels apart they fit the label.
    void conclusionFitsItsLabel_data() {
        // Qt Test runs the test of the same name without "_data" once for each row. A mode is
        // stored as a plain int, which needs no metatype registration, and is cast back to
        // TestKind in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("degFree");
        QTest::addColumn<double>("probT");
        QTest::addColumn<double>("level");
        // The p value has 15 significant digits after two leading zeros, so it takes 17 decimals,
        // more than the row with 0.123456789012345.
        QTest::newRow("pooled, df 100") << 1 << 100.0 << 0.00108136985593236 << 0.05;
        // The fractional degrees of freedom round to 2147483647, the ten digits the row's name
        // gives.
        QTest::newRow("Welch, df 2147483647, p in E notation")
            << 2 << 2147483646.75 << 1.23456789012346e-5 << 0.01;
        QTest::newRow("pooled, p of 15 digits") << 1 << 2147483647.0 << 0.123456789012345 << 0.05;
        QTest::newRow("z test") << 0 << 0.0 << 2.22044604925031e-16 << 0.05;
    }
    // Fills the form's record by hand and has it displayed, so the layout is tried with extreme
    // values that need not come from real inputs.
    void conclusionFitsItsLabel() {
        QFETCH(int, mode);
        QFETCH(double, degFree);
        QFETCH(double, probT);
        QFETCH(double, level);
        // This must be a reference: ShowResults() reads the form's own record, and a copy would
        // leave the label unchanged.
        meandiff::TestRecord& r = form->Record;
        r.TestMode = static_cast<meandiff::TestKind>(mode);
        // Both statistics get the same long value, so the text is equally long whichever one the
        // mode puts on show.
        r.FValue = 1.23456789012345, r.ProbF = 0.123456789012345, r.TValue = r.ZValue = 123.456789012345;
        r.DegFree = degFree, r.ProbT = probT, r.SigLevelValue = level;
        // The longer verdicts, both not rejected.
        r.VarianceVerdict = std::string(meandiff::VarianceVerdictPrefix) + meandiff::NotRejectedText;
        r.NullVerdict = meandiff::NotRejectedText;
        form->ShowResults();
        const TConclusionLabel* label = form->ConclusionLabel;
        QVERIFY2(label->lineCount() <= 8, qPrintable(QString::number(label->lineCount())));
        // Counting lines is not enough, since a line may be too wide or the block may start
        // outside. Both rectangles are in the label's own coordinates.
        QVERIFY2(QRectF(label->rect()).contains(label->textRect()),
                 qPrintable(QStringLiteral("%1 lines in %2x%3 at %4,%5")
                                .arg(label->lineCount())
                                .arg(label->textRect().width())
                                .arg(label->textRect().height())
                                .arg(label->textRect().x())
                                .arg(label->textRect().y())));
    }

    // Sizes 51 and 51 give the first eight-line conclusion: in the picture of the window the
    // label's first and last rows of pixels are background, so no line is cut.
    void conclusionOfEightLinesIsWholeInAPicture() {
        // Each sample is given as size, mean and standard deviation. The degrees of freedom are 51
        // + 51 - 2 = 100, the first value with three digits and the same as in the first row of
        // the data above.
        enterInputs({"51", "10", "3", "51", "12", "3"});
        click(form->CalcBtn);
        QCOMPARE(form->ConclusionLabel->lineCount(), 8);
        const QImage picture = form->grab().toImage();
        QVERIFY(picture.save(picturePath("conclusion")));
        // A grabbed picture is measured in device pixels and widget positions in logical ones. At
        // a ratio of 2, a label at 10,20 begins at pixel 20,40 of the picture.
        const qreal scale = picture.devicePixelRatio();
        const QRect label(form->ConclusionLabel->mapTo(form, QPoint(0, 0)) * scale,
                          form->ConclusionLabel->size() * scale);
        QVERIFY(blankRow(picture, label.top(), label.left(), label.right()));
        // QRect's bottom() is the last row inside the rectangle, not the one after it, so this
        // still examines the label itself.
        QVERIFY(blankRow(picture, label.bottom(), label.left(), label.right()));
        // A label that painted nothing would pass both edge checks, so at least one row between
        // them must hold text. The loop stops at the first such row.
        bool ink = false;
        for (int y = label.top(); y <= label.bottom() && !ink; ++y)
            ink = !blankRow(picture, y, label.left(), label.right());
        QVERIFY(ink);
    }

    // In Arial's widths every line of the About box fits its panel, the comment on one line.
    void aboutBoxTextsFitTheirPanel() {
        // Findings are collected and compared at the end. A failing QVERIFY inside the lambda
        // would only return from the lambda, before the click that closes the box.
        QStringList problems;
        bool shown = false;
        // Queued before the menu action is triggered, because the box is modal and trigger() does
        // not return while it is open. The timer fires inside the box's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* box = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            // The labels' positions are compared with this rectangle directly, which holds as long
            // as they are placed relative to Panel1.
            const QRect inside = box->Panel1->contentsRect();
            QRect above;
            for (QLabel* label : {box->ProductName, box->Copyright, box->Comments}) {
                const QFontMetrics metrics(label->font());
                // The rectangle is built from the font's measure of the text, not from the label's
                // size, so a text wider than its label is noticed too.
                const QRect text(label->pos(),
                                 QSize(metrics.horizontalAdvance(label->text()), metrics.height()));
                if (!inside.contains(text))
                    problems << label->text() + " runs out of the panel";
                // For a label that wraps, a height at its present width above one line's height
                // means the text was broken.
                if (label->heightForWidth(label->width()) > metrics.height() && label->wordWrap())
                    problems << label->text() + " takes more than one line";
                // For the first label the rectangle above is still null and intersects nothing.
                // After that each label is compared with the one before it in the list.
                if (text.intersects(above))
                    problems << label->text() + " overlaps the line above";
                above = text;
            }
            box->grab().save(picturePath("aboutbox"));
            // Closes the box, which lets trigger() return and the test go on.
            box->BitBtn1->click();
        });
        form->miHAbout->trigger();
        // Without this, a box that never appeared would leave the list of problems empty and look
        // like a success.
        QVERIFY(shown);
        QCOMPARE(problems, QStringList{});
    }

    void enterPressesTheFocusedButtonAndDoesNothingInAnEdit() {
        enterInputs({"9", "48", "6", "11", "41", "5"});
        form->NSamples1->setFocus();
        // Replaces the text only. The record keeps the 9 from enterInputs() until the focus leaves
        // the field.
        type("12");
        QTest::keyClick(form->NSamples1, Qt::Key_Return);
        // The keypad's Enter is a key code of its own in Qt, so it is tried beside Return.
        QTest::keyClick(form->NSamples1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QCOMPARE(form->NSamples1->text(), QStringLiteral("12"));
        QCOMPARE(form->Record.Count1, 9); // not checked: the focus did not move
        QCOMPARE(form->ConclusionLabel->text(), QStringLiteral("計算されていません。"));

        tab(); // stores 12
        form->CalcBtn->setFocus();
        QTest::keyClick(form->CalcBtn, Qt::Key_Return);
        // 12 + 11 - 2 = 21 shows that the new size was used; the old 9 would give 18.
        QCOMPARE(form->DegFreeEdit->text(), QStringLiteral("21"));
        form->CopyBtn->setFocus();
        QTest::keyClick(form->CopyBtn, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(boxes(), QStringList{"情報|クリップボードにコピーしました。"});
    }

    void f10AndAltAlonePutTheFocusOnTheMenuBar() {
        QMenuBar* bar = form->menuBar();
        QTest::keyClick(form->NSamples1, Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), bar);
        // The first menu is highlighted as well, so the arrow keys have a place to start from.
        QCOMPARE(bar->activeAction(), form->miFile->menuAction());
        QTest::keyClick(bar, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);

        // Pressed and released with no key between, which is what counts as Alt alone.
        QTest::keyPress(form->NSamples1, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(form->NSamples1, Qt::Key_Alt);
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Escape);

        // Alt used for an access key is not Alt alone, whichever key is let go first.
        enterInputs({"9", "48", "6", "11", "41", "5"});
        form->NSamples1->setFocus();
        QTest::keyPress(form->NSamples1, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(form->NSamples1, Qt::Key_R, Qt::AltModifier);
        // Alt goes up before R here, the order in which a release of Alt could be mistaken for Alt
        // alone.
        QTest::keyRelease(form->NSamples1, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(form->NSamples1, Qt::Key_R);
        // 9 + 11 - 2 = 18 shows that Alt+R did calculate. The two checks after it show that
        // neither the button nor the menu bar took the focus.
        QCOMPARE(form->DegFreeEdit->text(), QStringLiteral("18"));
        QCOMPARE(QApplication::focusWidget(), form->NSamples1);
        QCOMPARE(bar->activeAction(), nullptr);
    }

    // With the user's decimal comma the window calculates and writes its numbers with a comma; the
    // level items are the program's own texts and read as they are.
    void commaLocaleCalculatesTheWorkedExample() {
        // Held in a named variable so that it lives through entry, calculation and display; a
        // temporary would be gone at the end of the statement.
        const UsersLocale comma(QLocale(QLocale::German, QLocale::Germany));
        enterInputs({"9", "48", "6", "11", "41", "5,0"});
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{});
        // F is 36 / 25 = 1.44 with 8 and 10 degrees of freedom, whose upper tail is about 0.2891.
        // Reading "5,0" as anything but 5 would change it.
        QCOMPARE(form->ProbFEdit->text(), QStringLiteral("0,289119731701092"));
        QVERIFY(form->ConclusionLabel->text().contains(QStringLiteral("有意水準 0,05 で")));
    }

    void qtsOwnTextsAreJapanese() {
        // The caller owns the menu that createStandardContextMenu() returns, hence the unique_ptr.
        const std::unique_ptr<QMenu> menu(form->NSamples1->createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        // Must come before first(), which may not be called on an empty list.
        QVERIFY(!texts.isEmpty());
        // Only the beginning is compared, since an action's text may go on with an access key or a
        // shortcut.
        QVERIFY2(texts.first().startsWith(QStringLiteral("元に戻す")), qPrintable(texts.join(u'/')));
        for (const QString& text : texts)
            QVERIFY2(!text.contains(QStringLiteral("Undo")) && !text.contains(QStringLiteral("Paste")),
                     qPrintable(text));
    }

    void screenReadersHearWhichSampleAndQuantity() {
        auto said = [](QObject* o, QAccessible::Text t) {
            return QAccessible::queryAccessibleInterface(o)->text(t);
        };
        const std::pair<QWidget*, QString> names[] = {{form->NSamples1, "標本１の標本数"},
                                                      {form->Mean1Edit, "標本１の平均値"},
                                                      {form->Sd1Edit, "標本１の標準偏差"},
                                                      {form->NSamples2, "標本２の標本数"},
                                                      {form->Mean2Edit, "標本２の平均値"},
                                                      {form->Sd2Edit, "標本２の標準偏差"},
                                                      {form->FValueEdit, "Ｆ値"},
                                                      {form->ProbFEdit, "Ｆ値の確率"},
                                                      {form->TValueEdit, "ｔ値"},
                                                      {form->DegFreeEdit, "自由度"},
                                                      {form->ProbTEdit, "ｐ値"},
                                                      {form->CalcBtn, "計算"},
                                                      {form->ExitBtn, "終了"},
                                                      {form->IsSdKnown, "母集団の標準偏差は既知"}};
        // These names are read before anything is calculated or ticked, so the statistic is still
        // the t value; the last check of this test covers the other case.
        for (const auto& [widget, name] : names)
            QCOMPARE(said(widget, QAccessible::Name), name);
        // A button's access key is its shortcut, not part of its name.
        const std::pair<QWidget*, QString> shortcuts[] = {{form->CalcBtn, "Alt+R"},
                                                          {form->HelpBtn, "Alt+H"},
                                                          {form->CopyBtn, "Alt+C"},
                                                          {form->ExitBtn, "Alt+X"}};
        for (const auto& [button, keys] : shortcuts)
            QCOMPARE(said(button, QAccessible::Accelerator), keys);
        // The results read as text that can be selected but not edited; the inputs are editable.
        form->ProbTEdit->setText(QStringLiteral("0.25"));
        for (QLineEdit* result :
             {form->FValueEdit, form->ProbFEdit, form->TValueEdit, form->DegFreeEdit, form->ProbTEdit}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(result);
            QVERIFY2(!iface->state().editable && iface->state().readOnly, qPrintable(result->objectName()));
            // A screen reader may take the text interface as leave to read and the editable one as
            // leave to change, so a result must offer the first and not the second.
            QVERIFY2(!iface->editableTextInterface() && iface->textInterface(),
                     qPrintable(result->objectName()));
        }
        QAccessibleInterface* probT = QAccessible::queryAccessibleInterface(form->ProbTEdit);
        QCOMPARE(probT->textInterface()->text(0, probT->textInterface()->characterCount()),
                 QStringLiteral("0.25"));
        QCOMPARE(probT->text(QAccessible::Value), QStringLiteral("0.25"));
        QVERIFY(QAccessible::queryAccessibleInterface(form->NSamples1)->state().editable);
        QCOMPARE(said(form->ProbTEdit, QAccessible::Description),
                 QStringLiteral("確率変数が上の値よりも大きくなる確率"));
        // The label's name is its current text, so the conclusion itself is read out and not a
        // fixed caption.
        QCOMPARE(said(form->ConclusionLabel, QAccessible::Name), QStringLiteral("計算されていません。"));
        click(form->IsSdKnown);
        // Ticking the known deviation switches to the z test, and the field's spoken name has to
        // follow at once, without a calculation.
        QCOMPARE(said(form->TValueEdit, QAccessible::Name), QStringLiteral("ｚ値"));
    }
};

QOBJECT_TEST(DesktopTest)

#include "desktop_test.moc"
