#pragma once

#include "engine/texts/numberformat.h"

#include <QApplication>
#include <QEvent>
#include <QString>

#include <exception>
#include <functional>

class QObject;
class QEvent;
class QIcon;

// The application object: title, executable name, help file, and the two services every window
// relies on: the general error display and a first look at each event before Qt dispatches it.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    static Application* instance();

    QString Title() const { return title_; }
    void setTitle(const QString& title);
    QString ExeName() const;
    QString HelpFile() const { return helpFile_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }
    // Hands a help command for the application's help file to the help viewer, on behalf of
    // owner (the viewer opens centred on it).
    void HelpCommand(unsigned command, unsigned data, QWidget* owner = nullptr);

    // The event loop until the main window closes; then, if help was ever opened through the
    // application's help file, tells the viewer it is no longer needed.
    int Run();

    // The general error display: a modal box captioned with the title, the error icon and the
    // error's message, with "." appended when its last character sorts after ".". The program goes on.
    void HandleException(const std::exception& error);
    // The general error display of a message already in that form (a run's, from the session).
    void ShowGeneralError(const QString& message);

    // Sees every event before Qt's own dispatch (before a mouse press moves the focus);
    // returning true consumes the event. One window uses it: the main form.
    using EarlyFilter = std::function<bool(QObject* receiver, QEvent* event)>;
    void setEarlyFilter(EarlyFilter filter) { earlyFilter_ = std::move(filter); }
    // A look before that one, for a modal box that keeps the rest of the program's input away
    // itself (ShowModal where the window system knows no modal windows).
    void setModalFilter(EarlyFilter filter) { modalFilter_ = std::move(filter); }

    bool notify(QObject* receiver, QEvent* event) override;

    // How numbers are written and read: the user's locale's, read at the start and again whenever
    // the system announces a new locale. Read it on the user-interface thread only, and hand a copy
    // to anything that runs elsewhere.
    const meandiff::NumberFormat& numberFormat() const { return numberFormat_; }

protected:
    bool event(QEvent* event) override;

private:
    QString title_;
    QString helpFile_;
    EarlyFilter earlyFilter_;
    EarlyFilter modalFilter_;
    meandiff::NumberFormat numberFormat_;
};

// Runs a handler and hands any error that leaves it to the general error display, so that no
// exception ever crosses Qt's event loop.
template <typename Handler> void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Application::instance()->HandleException(e);
    }
}

// Whether an event is the user's doing: a press or release of a mouse button, a key or a touch, a
// wheel's turn, a shortcut or a context menu.
bool isUserInput(QEvent::Type type);

// The program's icon in every size that is installed with it, from 16 to 256 pixels, for the
// windows' title bars and the task bar. The About box shows the 32 x 32 picture of its own.
QIcon programIcon();

// The number format of the user's locale: its decimal separator's first character, or ".". The
// application re-reads it on QEvent::LocaleChange.
meandiff::NumberFormat localeNumberFormat();
