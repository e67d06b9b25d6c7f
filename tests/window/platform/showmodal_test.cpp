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
    bool withBox(const std::function<void(QDialog*)>& during) {
        QDialog box(owner);
        box.setWindowFlags(ModalBoxFlags);
        box.resize(200, 80);
        bool ran = false;
        QTimer::singleShot(0, &box, [&] {
            if (QTest::qWaitForWindowActive(&box)) {
                ran = true;
                during(&box);
            }
            box.reject();
        });
        ShowModal(box);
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
};

QOBJECT_TEST(ShowModalTest)

#include "showmodal_test.moc"
