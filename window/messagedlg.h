#pragma once

#include <QMessageBox>
#include <QString>

enum class TMsgDlgType { mtError, mtInformation };

// A modal box centred on the screen: the icon of its type, the text (CR LF breaks lines) and one
// default "OK" button that Esc also answers. Captioned "エラー" or "情報".
void MessageDlg(const QString& text, TMsgDlgType type);

// The box every message of the program uses: application-modal, centred on the screen, plain text,
// one "OK" button that is both the default and the Esc button.
void ShowOkBox(QMessageBox::Icon icon, const QString& caption, const QString& text);
