#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

enum class TMsgDlgType { mtError, mtInformation };

// A modal box centred on the screen: the icon of its type, the text (CR LF breaks lines) and one
// default "OK" button that Esc also answers. Captioned "エラー" or "情報". It belongs to the main
// window, which the window system keeps it above.
void MessageDlg(const QString& text, TMsgDlgType type);

enum class BoxIcon { Error, Information };

// The box every message of the program uses: application-modal, owned by a window (transient for it
// under X11, its child under Wayland) yet centred on the screen, offering no minimise or maximise;
// the icon,
// the text as plain text, and one "OK" button that is both the default and the Esc button. The
// text is wrapped at half the screen's width, inside a word where a word is longer than that (an
// entry of 3,000 digits), so that every character stays in view; where it would still be taller
// than the screen, it scrolls. Only the display is wrapped: text() is the message as given.
class TMessageBox : public QDialog {
public:
    TMessageBox(BoxIcon icon, const QString& caption, const QString& text, QWidget* owner = nullptr);

    QString text() const { return text_; }

    QLabel* Icon;
    QLabel* Text;
    QScrollArea* TextArea = nullptr; // only for a text taller than the screen
    QPushButton* OkBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // OK keeps the focus, so the keys that scroll a text are taken from it: Up, Down, Page Up,
    // Page Down, Home and End scroll a text taller than the screen, whose end a keyboard user could
    // not reach otherwise.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString text_;
};

// Shows a TMessageBox owned by the program's main window and waits for OK. Afterwards the window
// that was active before is active again, with its focus where it was.
void ShowOkBox(BoxIcon icon, const QString& caption, const QString& text);
