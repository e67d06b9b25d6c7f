#pragma once

#include <QWidget>

class QToolButton;

// Under Wayland the title bar is drawn either by the compositor (KWin, sway) or by the program
// (weston, GNOME's mutter). Qt's own title bar draws minimise and maximise on every window whatever
// the window asks for: a fixed-size window maximised there breaks the protocol and the compositor
// ends the program, and a modal box minimised there leaves its main window blocked with nothing on
// screen. Where the program draws them, its windows therefore carry a title bar of their own with
// only the buttons they ask for: the main window minimise and close, the boxes close alone. Nothing
// there maximises; a drag on it moves the window.
enum class TitleButtons { Close, MinimiseAndClose };

class TitleBar : public QWidget {
public:
    static constexpr int Height = 26;

    TitleBar(QWidget* window, TitleButtons buttons);

    QToolButton* MinimiseBtn = nullptr; // only where asked for
    QToolButton* CloseBtn;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
};

// Gives a window that has not shown yet a title bar of its own, with the content below it as it
// was (a fixed size grows by the bar's height), where the compositor leaves title bars to the program
// (under Wayland, without the xdg-decoration protocol). Elsewhere it does nothing: the window
// manager's title bar offers what the window asks for. Returns the bar, or nullptr.
TitleBar* OwnTitleBarWhereNeeded(QWidget* window, TitleButtons buttons);

// The same, always: the bar and the content moved below it.
TitleBar* AddOwnTitleBar(QWidget* window, TitleButtons buttons);

// Whether the program draws its own title bars here.
bool DrawsOwnTitleBars();
