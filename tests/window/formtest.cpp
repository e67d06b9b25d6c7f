/*
 * Gives a window test its main window and its input. init() builds and activates the form, the
 * test then sends keys and clicks to it, and cleanup() destroys it before looking at the boxes
 * left over. The input helpers go through the focused widget, so they need an active window with a
 * focus.
 */
#include "formtest.h"

#include "window/platform/helpviewer.h"

#include <QEvent>
#include <QTextBrowser>

namespace {
void announceLocaleChange() {
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
}
} // namespace

// before_ is default-constructed ahead of this body and so holds the default locale that
// setDefault() is about to replace.
UsersLocale::UsersLocale(const QLocale& locale) {
    QLocale::setDefault(locale);
    announceLocaleChange();
}

UsersLocale::~UsersLocale() {
    QLocale::setDefault(before_);
    announceLocaleChange();
}

void FormTest::init() {
    owned = std::make_unique<TForm1>();
    form = owned.get();
    form->show();
    form->activateWindow(); // an X server without a window manager activates nothing itself
    QVERIFY(QTest::qWaitForWindowActive(form));
    answerer.takeSeen();
}

void FormTest::cleanup() {
    // The window goes first, so a box raised while it is destroyed is still caught by the
    // comparison below.
    owned.reset();
    form = nullptr;
    QCOMPARE(answerer.takeSeen(), QStringList{});
    if (QTextBrowser* viewer = helpViewerWindow())
        viewer->close();
}

void FormTest::type(const QString& text) {
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(f, Qt::Key_Delete);
    else
        typeChars(f, text);
}

void FormTest::typeChars(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Characters beyond ASCII carry their text explicitly: 'ａ' (U+FF41) is sent with key code
        // U+FF21 and the text 'ａ'.
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

void FormTest::tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

void FormTest::enterInputs(const QStringList& values) {
    form->NSamples1->setFocus();
    for (const QString& v : values) {
        type(v);
        tab();
    }
}

void FormTest::click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

QStringList FormTest::boxes() {
    const QStringList seen = answerer.takeSeen();
    // The main window itself has the keyboard again: Qt counts a window as active while a box that
    // belongs to it is.
    if (!seen.isEmpty() && form && form->isVisible() &&
        !QTest::qWaitFor([this] { return QApplication::activeWindow() == form; }))
        QTest::qFail("the main window is not active again after a box", __FILE__, __LINE__);
    return seen;
}

QStringList FormTest::results() const {
    return {form->FValueEdit->text(),  form->ProbFEdit->text(), form->TValueEdit->text(),
            form->DegFreeEdit->text(), form->ProbTEdit->text(), form->ConclusionLabel->text()};
}

QString FormTest::picturePath(const QString& name) {
    // For example, "menubar-alt" on xcb at scale 1 becomes menubar-alt-xcb-x1.png.
    return QStringLiteral(PICTURE_DIR "/%1-%2-x%3.png")
        .arg(name, QGuiApplication::platformName())
        .arg(qApp->devicePixelRatio());
}
