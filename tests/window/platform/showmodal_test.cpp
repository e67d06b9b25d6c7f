#include "testmain.h"
#include "window/platform/showmodal.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// A modal box stays within the user's reach whatever the window system does: the keyboard taken by
// the window it blocks comes back to it, and it never stays minimised while that window shows.
class ShowModalTest : public QObject {
    Q_OBJECT

    QMainWindow* owner = nullptr;

    // Shows a box modally over the owner and runs during() once it is active; the box closes after.
    bool withBox(const std::function<void(QDialog*)>& during, Modality modality = ModalityHere(),
                 int* result = nullptr) {
        QDialog box(owner);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        box.setWindowFlags(ModalBoxFlags);
        box.resize(200, 80);
        bool ran = false;
        QTimer::singleShot(0, &box, [&] {
            if (QTest::qWaitForWindowActive(&box)) {
                ran = true;
                during(&box);
            }
            if (box.isVisible())
                box.reject();
        });
        const int answer = ShowModal(box, modality);
        if (result)
            *result = answer;
        return ran;
    }

private slots:
    void init() {
        owner = new QMainWindow;
        owner->resize(400, 300);
        owner->show();
        owner->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(owner));
    }
    void cleanup() { delete owner; }

    // The owner activated (a click on it, or a compositor that hands it the keyboard): the box is
    // raised and has the keyboard again.
    void boxTakesTheKeyboardBackFromItsOwner() {
        QVERIFY(withBox([this](QDialog* box) {
            owner->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), box);
            QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
        }));
    }

    // A box minimised after all takes its owner with it, and comes back when the owner does.
    void minimisedBoxTakesItsOwnerAndComesBackWithIt() {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("no window manager runs here to minimise a window");
        QVERIFY(withBox([this](QDialog* box) {
            box->showMinimized();
            QTRY_VERIFY(owner->isMinimized());
            owner->showNormal();
            QTRY_VERIFY(!box->isMinimized());
            QTRY_COMPARE(QApplication::activeWindow(), box);
        }));
        // After the box the owner has the keyboard again.
        QTRY_COMPARE(QApplication::activeWindow(), owner);
    }

    // Where the program keeps the input away itself (Wayland), a key that reaches the blocked window
    // goes to the box, a click there does nothing but bring the box back, and the blocked window
    // does not close.
    void boxOfTheProgramsOwnModalityTakesEveryKey() {
        auto* button = new QPushButton(QStringLiteral("behind"), owner);
        owner->setCentralWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        int result = -1;
        QVERIFY(withBox(
            [&](QDialog* box) {
                QTest::mouseClick(button, Qt::LeftButton);
                QCOMPARE(clicks, 0);
                QTRY_COMPARE(QApplication::activeWindow(), box);
                owner->close();
                QVERIFY(owner->isVisible());
                QTest::keyClick(button, Qt::Key_Return); // meant for the box: its OK
            },
            Modality::Program, &result));
        QCOMPARE(result, int(QDialog::Accepted));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1); // the box gone, the window takes input again
    }
};

QOBJECT_TEST(ShowModalTest)

#include "showmodal_test.moc"
