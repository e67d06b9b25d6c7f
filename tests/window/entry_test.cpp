/*
 * Feeds the input fields text that plain typing would not produce and checks what they show, what
 * they store and what they report. Characters are converted and pasted text is trimmed on arrival,
 * so the text is compared before Tab and the check's message after it. Keys, the paste shortcut,
 * the context menu and the mouse selection are each tried as a way in. The last two tests turn to
 * the message box, which has to stay usable when it quotes an entry of thousands of characters.
 */
#include "formtest.h"
#include "testmain.h"
#include "window/platform/messagedlg.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

// What arrives in an input field other than by plain ASCII keys: full-width characters from a
// Japanese input method, cells pasted from a spreadsheet, and an entry too long for any box.
class EntryTest : public FormTest {
    Q_OBJECT

private slots:
    // A field shows exactly what it holds, and the check reads that. The cursor stays after the
    // characters it was after.
    void fullWidthAndPastedTextIsTakenAsItShows_data() {
        // A row reads as a small story: the field holds start with the cursor set, input arrives
        // by keys or by paste, then shown and cursorAfter are expected, and box after Tab.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor"); // -1: the whole text selected
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cursorAfter");
        QTest::addColumn<QString>("box"); // after Tab; empty when the entry is accepted
        QTest::newRow("typed full-width size") << "NSamples1"
                                               << "" << 0 << false << "１２"
                                               << "12" << 2 << "";
        QTest::newRow("typed full-width point") << "Mean1Edit"
                                                << "" << 0 << false << "４８．５"
                                                << "48.5" << 4 << "";
        QTest::newRow("full-width signs and exponent letter") << "Sd1Edit"
                                                              << "" << 0 << false << "－１．５Ｅ＋２"
                                                              << "-1.5E+2" << 7 << "";
        // This sign is another character than the full-width one in the row above; both end up as
        // the ASCII "-".
        QTest::newRow("minus sign") << "Mean2Edit"
                                    << "" << 0 << false << "−３"
                                    << "-3" << 2 << "";
        // The new digit goes in after the 4 and is converted there: 4, 0, 8. The cursor moves from
        // 1 to 2 and does not jump to the end.
        QTest::newRow("typed in the middle") << "NSamples2"
                                             << "48" << 1 << false << "０"
                                             << "408" << 2 << "";
        // Conversion is not applied to every full-width character: the １ becomes 1 but the Ａ
        // stays, and the message quotes the field as it stands.
        QTest::newRow("other full-width letters refused as typed")
            << "NSamples1"
            << "" << 0 << false << "１Ａ"
            << "1Ａ" << 2 << "'1Ａ' は整数ではありません";
        // The paste replaces the selected "0", and the line break that ends a copied cell is
        // dropped.
        QTest::newRow("spreadsheet cell, LF") << "NSamples2"
                                              << "0" << -1 << true << "9\n"
                                              << "9" << 1 << "";
        QTest::newRow("spreadsheet cell, CR LF") << "Sd2Edit"
                                                 << "" << 0 << true << "9\r\n"
                                                 << "9" << 1 << "";
        QTest::newRow("full-width cell") << "Mean1Edit"
                                         << "" << 0 << true << "４８\r\n"
                                         << "48" << 2 << "";
        // The break is dropped even where text follows the cursor: 1, then 3, then 2. Turned into
        // a space, it would have split the number.
        QTest::newRow("cell pasted in the middle") << "NSamples1"
                                                   << "12" << 1 << true << "3\n"
                                                   << "132" << 2 << "";
        // Blanks in front of the closing break go with it, so "9 " does not reach the whole-number
        // check.
        QTest::newRow("cell ending in a space") << "NSamples1"
                                                << "0" << -1 << true << "9 \r\n"
                                                << "9" << 1 << "";
        QTest::newRow("cell ending in a tab and a full-width space") << "NSamples2"
                                                                     << "" << 0 << true << "11\t\u3000\r\n"
                                                                     << "11" << 2 << "";
        // The ending blank is dropped without any line break too, so the trimming does not depend
        // on finding one.
        QTest::newRow("cell copied with a tab, no break") << "NSamples1"
                                                          << "0" << -1 << true << "9\t"
                                                          << "9" << 1 << "";
        QTest::newRow("cell ending in a space, no break") << "NSamples2"
                                                          << "" << 0 << true << "12 "
                                                          << "12" << 2 << "";
        // Trimming belongs to pasting. A typed space stays in the field, counts for the cursor and
        // makes the entry fail.
        QTest::newRow("typed space after a size refused as before")
            << "NSamples1"
            << "" << 0 << false << "9 "
            << "9 " << 2 << "'9 ' は整数ではありません";
        // The inner CR LF becomes one space and the last is dropped, which gives five characters.
        // Simply removing both would join the cells into 4850, a valid number nobody entered.
        QTest::newRow("two cells side by side") << "Mean2Edit"
                                                << "" << 0 << true << "48\r\n50\r\n"
                                                << "48 50" << 5 << "'48 50' は浮動小数点数ではありません";
        // A lone CR counts as a break as well. "2 3" goes in after the 1, so the cursor ends at 1
        // + 3 = 4, in front of the 5.
        QTest::newRow("two lines in the middle") << "Sd1Edit"
                                                 << "15" << 1 << true << "2\r3"
                                                 << "12 35" << 4 << "'12 35' は浮動小数点数ではありません";
    }
    void fullWidthAndPastedTextIsTakenAsItShows() {
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(int, cursorAfter);
        QFETCH(QString, box);
        // The data names a field by its object name, so renaming a control in the form fails the
        // check below.
        auto* edit = form->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setFocus();
        // This has to replace the content, also when start is empty: rows with an empty start
        // expect "12", not the field's first "0" with digits around it.
        type(start);
        if (cursor < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(cursor);
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeChars(edit, input);
        }
        // Compared before Tab, which proves that the text was converted in the field itself and
        // not only when it was checked.
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->cursorPosition(), cursorAfter);
        tab();
        // The column holds the message alone; the box's title is put in front of it here. An empty
        // column means that no box may appear.
        QCOMPARE(boxes(), box.isEmpty() ? QStringList{} : QStringList{"エラー|" + box});
    }

    // The context menu's Paste and the middle button's paste of the selection follow the same rule.
    void pasteFromTheContextMenuDropsTheEndingTab() {
        form->NSamples1->setFocus();
        form->NSamples1->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("9\t"));
        // Queued before the event is sent, so that it finds the menu once it is open.
        QTimer::singleShot(0, this, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* paste = nullptr;
            // Either wording is accepted, so the test does not depend on Qt's translation being
            // loaded.
            for (QAction* a : menu->actions())
                if (a->text().startsWith(QStringLiteral("貼り付け")) ||
                    a->text().startsWith(QStringLiteral("&Paste")))
                    paste = a;
            QVERIFY(paste);
            paste->trigger();
            // Triggering an action from code does not close its popup, which would go on grabbing
            // the input that follows.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                form->NSamples1->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->NSamples1, &event);
        // Keeps processing events until the text is there, so it does not matter whether the menu
        // opens and pastes before or after sendEvent() returns.
        QTRY_COMPARE(form->NSamples1->text(), QStringLiteral("9"));
        // The middle button pastes the mouse selection, a second clipboard that only some
        // platforms have. Elsewhere this part is skipped.
        if (QGuiApplication::clipboard()->supportsSelection()) {
            // Emptied first, or the "9" from the menu would stay beside the pasted 12.
            form->NSamples1->setText(QString());
            QGuiApplication::clipboard()->setText(QStringLiteral("12\t"), QClipboard::Selection);
            QTest::mouseClick(form->NSamples1, Qt::MiddleButton, {}, QPoint(5, 5));
            QCOMPARE(form->NSamples1->text(), QStringLiteral("12"));
        }
        QTest::keyClick(form->NSamples1, Qt::Key_Tab);
        QCOMPARE(boxes(), QStringList{});
    }

    // The stored value is the ASCII text's: 48.5 typed in full width calculates as 48.5.
    void fullWidthEntriesCalculate() {
        enterInputs({"９", "４８", "６", "１１", "４１", "５"});
        click(form->CalcBtn);
        QCOMPARE(boxes(), QStringList{});
        // The pooled variance is (8 × 36 + 10 × 25) / 18 = 29.889, so t = 7 / (5.467 × √(1/9 +
        // 1/11)) ≈ 2.8487.
        QCOMPARE(form->TValueEdit->text(), QStringLiteral("2.84869369397304"));
    }

    // 3,000 digits and an "x": the box wraps its text inside the number, stays within the screen,
    // and scrolls where the text is taller than the screen; the message is the program's own, unchanged.
    void longEntryIsReportedInABoxThatFitsTheScreen() {
        const QString entry = QString(3000, u'7') + u'x';
        QStringList problems;
        // Registered before Tab, since the box is opened and answered while tab() is still
        // running. Findings go into a list that is compared afterwards.
        answerer.inspectNext([&](TMessageBox* box) {
            const QRect screen = box->screen()->availableGeometry();
            if (box->width() > screen.width() / 2)
                problems
                    << QStringLiteral("%1 wide on a screen %2 wide").arg(box->width()).arg(screen.width());
            if (!screen.contains(box->geometry()))
                problems << QStringLiteral("box at %1,%2 %3x%4 leaves the screen")
                                .arg(box->x())
                                .arg(box->y())
                                .arg(box->width())
                                .arg(box->height());
            // Every line of the text fits the width the text has.
            const QFontMetrics metrics(box->Text->font());
            // TextArea is null when the text needs no scrolling. With it, the viewport is the
            // width that counts, as a scroll bar takes some of the area's.
            const int room = box->TextArea ? box->TextArea->viewport()->width() : box->Text->width();
            for (const QString& line : box->Text->text().split(u'\n'))
                if (metrics.horizontalAdvance(line) > room)
                    problems << "a line of " + QString::number(line.size()) + " characters is cut";
            // The displayed text has line breaks put in to make the digits wrap. With them removed
            // it must equal the message character for character.
            if (QString(box->Text->text()).remove(u'\n') != box->text())
                problems << "the box shows other characters than its message";
            box->grab().save(picturePath("longentry"));
        });
        form->NSamples1->setFocus();
        // Pasted in one go, which spares 3,001 key events.
        QGuiApplication::clipboard()->setText(entry);
        QTest::keyClick(form->NSamples1, Qt::Key_V, Qt::ControlModifier);
        tab();
        QCOMPARE(boxes(), QStringList{"エラー|'" + entry + "' は整数ではありません"});
        QCOMPARE(problems, QStringList{});
        // After the refusal the field goes back to the value it held before.
        QCOMPARE(form->NSamples1->text(), QStringLiteral("0"));
    }

    // A text taller than the screen scrolls by key while OK keeps the focus, so the end of a long
    // entry, where the offending character may be, is within a keyboard user's reach.
    void aTallBoxScrollsByKey() {
        // Sixty thousand digits, twenty times the entry above, so that the text area is needed on
        // a large screen too. The box is shown and not executed, so the test can send it keys.
        TMessageBox box(BoxIcon::Error, QStringLiteral("エラー"), QString(60000, u'7') + u'x');
        box.show();
        // The scroll range and page step are settled only once the window is laid out and on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.TextArea);
        QScrollBar* bar = box.TextArea->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(box.OkBtn, Qt::Key_Down);
        // The keys are sent to the button, not to the scroll bar, so the box itself must pass them
        // on.
        QCOMPARE(bar->value(), bar->singleStep());
        QTest::keyClick(box.OkBtn, Qt::Key_PageDown);
        // The steps add up, since the view is not moved back between the keys.
        QCOMPARE(bar->value(), bar->singleStep() + bar->pageStep());
        QTest::keyClick(box.OkBtn, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(box.OkBtn, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // None of the scrolling keys may count as an answer; only Return on the button closes the
        // box.
        QVERIFY(box.isVisible());
        QTest::keyClick(box.OkBtn, Qt::Key_Return);
        QVERIFY(!box.isVisible());
    }
};

QOBJECT_TEST(EntryTest)

#include "entry_test.moc"
