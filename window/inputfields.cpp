// The six input fields' checks and the known-SD switch.
#include "window/mainform.h"

#include "engine/texts/form.h"
#include "engine/texts/session.h"
#include "window/application.h"
#include "window/platform/messagedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace {

// A result edit switched off takes the window's colour, as if its own colour followed its parent's;
// switched on it has the ordinary white of an edit again.
void setResultEdit(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    QPalette palette = edit->palette();
    const QColor colour = enabled ? QApplication::palette().color(QPalette::Base)
                                  : QApplication::palette().color(QPalette::Window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

} // namespace

// A refused entry is answered with its message, and the field gets back its previous value in the
// normal form. An accepted one stays on screen exactly as typed. Returns whether it accepted.
bool TForm1::checkField(NumberField* edit, meandiff::InputField field) {
    const meandiff::FieldCheck check = meandiff::CheckField(Record, field, edit->text().toStdString(),
                                                            Application::instance()->numberFormat());
    if (!check.accepted) {
        MessageDlg(QString::fromStdString(check.message), TMsgDlgType::mtError);
        edit->setText(QString::fromStdString(check.restored));
    }
    return check.accepted;
}

using meandiff::InputField;
void TForm1::NSamples1Exit() { fieldRefused_ = !checkField(NSamples1, InputField::NSamples1); }
void TForm1::NSamples2Exit() { fieldRefused_ = !checkField(NSamples2, InputField::NSamples2); }
void TForm1::Mean1EditExit() { fieldRefused_ = !checkField(Mean1Edit, InputField::Mean1Edit); }
void TForm1::Mean2EditExit() { fieldRefused_ = !checkField(Mean2Edit, InputField::Mean2Edit); }
void TForm1::Sd1EditExit() { fieldRefused_ = !checkField(Sd1Edit, InputField::Sd1Edit); }
void TForm1::Sd2EditExit() { fieldRefused_ = !checkField(Sd2Edit, InputField::Sd2Edit); }

void TForm1::IsSdKnownClick() {
    const bool known = IsSdKnown->isChecked();
    setResultEdit(FValueEdit, !known);
    setResultEdit(ProbFEdit, !known);
    Label9->setText(QString::fromUtf8(meandiff::form::StatisticLabel(known)));
    TValueEdit->setAccessibleName(Label9->text());
    setResultEdit(DegFreeEdit, !known);
}
