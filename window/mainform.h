#pragma once

#include "engine/stats/testrecord.h"
#include "engine/texts/form.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"
#include "window/keyrouter.h"
#include "window/numberfield.h"

#include <QMainWindow>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class BackgroundRun;
class TConclusionLabel;
class RadioGroup;
class TClipboard;

// The main window: six input fields, the three choices, the commands, the results and the
// conclusion. Handlers read the controls, call the engine and write the texts; the one test
// record lives here for the whole run.
class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as the window knows them.
    QLabel* NullHypoLabel;
    QLabel* Sample1Label;
    QLabel* Sample2Label;
    QLabel* Label1;
    NumberField* NSamples1;
    QLabel* Label2;
    NumberField* NSamples2;
    QLabel* Label3;
    NumberField* Mean1Edit;
    QLabel* Label4;
    NumberField* Mean2Edit;
    QLabel* Label5;
    NumberField* Sd1Edit;
    QLabel* Label6;
    NumberField* Sd2Edit;
    QCheckBox* IsSdKnown;
    RadioGroup* SigLevel;
    RadioGroup* KindOfTest;
    QPushButton* CalcBtn;
    QPushButton* HelpBtn;
    QPushButton* CopyBtn;
    QPushButton* ExitBtn;
    QLabel* ResultsLabel;
    QLabel* Label7;
    QLineEdit* FValueEdit;
    QLabel* Label8;
    QLineEdit* ProbFEdit;
    QLabel* Label9;
    QLineEdit* TValueEdit;
    QLabel* Label10;
    QLineEdit* DegFreeEdit;
    QLabel* Label11;
    QLineEdit* ProbTEdit;
    QGroupBox* ConclusionBox;
    TConclusionLabel* ConclusionLabel;

    QMenu* miFile;
    QAction* miFCalc;
    QAction* miFCopyToClipboard;
    QAction* miFExit;
    QMenu* miHelp;
    QAction* miHContents;
    QAction* miHAbout;

    meandiff::TestRecord Record;
    TClipboard* Clip = nullptr; // the application's clipboard; not ours to free

    // How long a calculation runs before it shows its progress box.
    std::chrono::milliseconds ProgressDelay{meandiff::form::ProgressDelay};
    // The calculation running now, or nullptr.
    BackgroundRun* activeRun() const { return activeRun_; }

    // The window's own help: F1 shows this topic of this file, found beside the executable.
    const QString HelpFile = QStringLiteral("meandiff.hlp");
    static constexpr unsigned HelpContext = 1;

    // Commands.
    void FormCreate();
    void FormExit();
    void Calculate();
    void ShowResults();
    void CopyToClip();
    void ShowHelp();
    void miHAboutClick();

    // Field checks and the known-SD switch.
    void NSamples1Exit();
    void NSamples2Exit();
    void Mean1EditExit();
    void Mean2EditExit();
    void Sd1EditExit();
    void Sd2EditExit();
    void IsSdKnownClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenu();
    void setTabOrder();
    void connectCommands();

    void showResultTexts(const meandiff::ResultTexts& texts);
    QString shownText(std::string_view control) const;

    // A field's check: whether it accepted the entry. The six handlers note its answer, which the
    // key router asks for as the focus leaves a field.
    bool checkField(NumberField* edit, meandiff::InputField field);
    // The routes of the window's keys and focus, to the handlers above.
    KeyRouter::Routes keyRoutes();

    std::unique_ptr<KeyRouter> keys_;
    BackgroundRun* activeRun_ = nullptr;
    bool fieldRefused_ = false;
};
