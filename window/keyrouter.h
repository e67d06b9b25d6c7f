#pragma once

#include <functional>
#include <utility>
#include <vector>

class NumberField;
class QEvent;
class QMainWindow;
class QLineEdit;
class QObject;
class QWidget;

// The main window's keys and focus, looked at before Qt dispatches each event, as a Windows-trained
// user expects them:
// - a field is checked only when the user moves the focus out of it inside the window, by Tab,
//   Shift+Tab or a click on a control that takes the focus; a click whose check refuses moves the
//   focus but does nothing else;
// - the buttons' access keys (Alt+letter) run their commands without moving the focus, ahead of
//   the menu bar;
// - F1 asks for help, Enter presses the focused button, F10 or Alt alone give the menu bar the
//   keyboard, and a key the menu bar has no use for goes back to the control that had it;
// - while a calculation runs the window takes no input, and Esc cancels the run.
// The window owns its router and tells it, once, where each of these goes.
class KeyRouter {
public:
    struct Field {
        NumberField* edit;
        std::function<bool()> leave; // runs the field's check; whether it accepted the entry
    };
    struct Routes {
        std::vector<Field> fields;                                     // in tab order
        std::vector<std::pair<int, std::function<void()>>> accessKeys; // Qt key of the letter, command
        std::function<void(bool inMenu)> help;    // F1, in the window or one of its menus
        std::function<bool()> busy;               // whether a calculation runs
        std::function<void()> cancel;             // Esc during a calculation
        std::function<void(bool next)> moveFocus; // the focus on, as by Tab or Shift+Tab
    };

    // Becomes the application's first look at every event, for as long as it lives.
    KeyRouter(QMainWindow* window, Routes routes);
    ~KeyRouter();
    KeyRouter(const KeyRouter&) = delete;
    KeyRouter& operator=(const KeyRouter&) = delete;

    // Gives w the focus as Tab does: an edit gets its text selected, so that typing replaces it.
    void enterAsByTab(QWidget* w);

private:
    bool beforeDispatch(QObject* receiver, QEvent* event);
    bool helpKey(QObject* receiver, QEvent* event);
    bool keyPastTheMenuBar(QObject* receiver, QEvent* event);
    void runAccessKey(int key);
    bool leaveField(QLineEdit* field);
    QLineEdit* focusedField() const;
    bool isOwnMenu(QObject* receiver) const;
    void enterMenuBar();
    void forgetAltPress();

    QMainWindow* window_;
    Routes routes_;
    bool swallowRelease_ = false;
};
