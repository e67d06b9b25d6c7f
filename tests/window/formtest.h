#pragma once

#include "modalanswerer.h"
#include "window/conclusionlabel.h"
#include "window/mainform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>

// A user with another locale for as long as it lives: the application is told that the locale
// changed, as the system tells it, and is told again when it goes back.
class UsersLocale {
public:
    explicit UsersLocale(const QLocale& locale);
    ~UsersLocale();
    UsersLocale(const UsersLocale&) = delete;
    UsersLocale& operator=(const UsersLocale&) = delete;

private:
    QLocale before_;
};

// Base of the window tests: a fresh main window for every test, driven as a user would (typing,
// Tab, clicks). Every modal box is answered by the answerer and shows up in boxes(); a box that no
// test took is a failure at cleanup, and a help viewer left open is closed.
class FormTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TForm1> owned;
    TForm1* form = nullptr;
    ModalAnswerer answerer;

    // Replaces the text of the focused edit: select all, type.
    void type(const QString& text);
    // Types into w one key event a character, as a keyboard or an input method delivers them,
    // full-width characters included.
    static void typeChars(QWidget* w, const QString& text);
    void tab();
    // Types the six inputs in tab order, starting in NSamples1, and leaves the last field.
    void enterInputs(const QStringList& values);
    void click(QWidget* w);
    // The boxes that appeared ("caption|text"), once the main window is active again after them.
    QStringList boxes();
    QStringList results() const;
    // Where a test keeps a picture: the build folder, under the name, the platform and the scale.
    static QString picturePath(const QString& name);

private slots:
    void init();
    void cleanup();
};
