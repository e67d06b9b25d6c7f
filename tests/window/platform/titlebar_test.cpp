#include "testmain.h"
#include "window/aboutbox.h"
#include "window/platform/messagedlg.h"
#include "window/platform/titlebar.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

// The title bar the program draws where a compositor leaves title bars to it: only the buttons a
// window asks for, nothing that maximises, the content below it as it was, and no stop of the Tab
// order.
class TitleBarTest : public QObject {
    Q_OBJECT

    static QStringList buttons(QWidget* window) {
        QStringList names;
        for (QToolButton* b :
             window->findChild<QWidget*>(QStringLiteral("TitleBar"))->findChildren<QToolButton*>())
            names << b->accessibleName();
        return names;
    }

private slots:
    void windowsOfEveryKindKeepTheirContentBelowTheBar() {
        // A window laid out by hand (the About box), one with a layout (a message box) and the main
        // window's kind, with a menu bar.
        TAboutBox about(nullptr);
        const QPoint okAt = about.BitBtn1->pos();
        const QSize aboutSize = about.size();
        AddOwnTitleBar(&about, TitleButtons::Close);
        QCOMPARE(about.BitBtn1->pos(), okAt + QPoint(0, TitleBar::Height));
        QCOMPARE(about.size(), aboutSize + QSize(0, TitleBar::Height));
        QCOMPARE(about.minimumSize(), about.maximumSize());

        TMessageBox box(BoxIcon::Information, QStringLiteral("情報"),
                        QStringLiteral("クリップボードにコピーしました。"));
        AddOwnTitleBar(&box, TitleButtons::Close);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.Icon->mapTo(&box, QPoint()).y() >= TitleBar::Height, true);
        QCOMPARE(box.OkBtn->mapTo(&box, QPoint()).y() + box.OkBtn->height() <= box.height(), true);

        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("&File"));
        auto* client = new QLabel(QStringLiteral("client"));
        main.setCentralWidget(client);
        main.setFixedSize(432, 430);
        AddOwnTitleBar(&main, TitleButtons::MinimiseAndClose);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.menuBar()->y(), TitleBar::Height);
        QCOMPARE(client->height(), 430 - main.menuBar()->height());
        QCOMPARE(main.size(), QSize(432, 430 + TitleBar::Height));

        for (QWidget* w : std::initializer_list<QWidget*>{&about, &box, &main}) {
            QVERIFY2(w->windowFlags() & Qt::FramelessWindowHint, qPrintable(w->windowTitle()));
            QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        }
        QCOMPARE(buttons(&about), QStringList{"閉じる"});
        QCOMPARE(buttons(&box), QStringList{"閉じる"});
        QCOMPARE(buttons(&main), (QStringList{"最小化", "閉じる"}));
        // The bar's buttons take no keyboard: the windows' Tab orders are their own.
        for (QToolButton* b : main.findChildren<QToolButton*>())
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(main.findChild<QWidget*>(QStringLiteral("TitleBar"))->focusPolicy(), Qt::NoFocus);
    }

    // Nothing on the bar maximises; its buttons minimise and close, and it shows the window's title.
    void barMinimisesAndClosesButNeverMaximises() {
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("平均値の差の検定"));
        main.setFixedSize(300, 200);
        TitleBar* bar = AddOwnTitleBar(&main, TitleButtons::MinimiseAndClose);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->rect().center());
        QCOMPARE(main.windowState() & Qt::WindowMaximized, Qt::WindowNoState);
        QCOMPARE(main.size(), QSize(300, 200 + TitleBar::Height));
        QTest::mouseClick(bar->MinimiseBtn, Qt::LeftButton);
        QTRY_VERIFY(main.windowState() & Qt::WindowMinimized);
        main.showNormal();
        QTest::mouseClick(bar->CloseBtn, Qt::LeftButton);
        QTRY_VERIFY(!main.isVisible());
    }
};

QOBJECT_TEST(TitleBarTest)

#include "titlebar_test.moc"
