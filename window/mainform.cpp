#include "window/mainform.h"

#include "engine/texts/clipboardreport.h"
#include "engine/texts/form.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"
#include "window/aboutbox.h"
#include "window/application.h"
#include "window/backgroundrun.h"
#include "window/conclusionlabel.h"
#include "window/numberfield.h"
#include "window/platform/announce.h"
#include "window/platform/clipboard.h"
#include "window/platform/filenames.h"
#include "window/platform/helpviewer.h"
#include "window/platform/messagedlg.h"
#include "window/platform/placement.h"
#include "window/platform/radiogroup.h"
#include "window/platform/showmodal.h"
#include "window/platform/titlebar.h"
#include "window/resultedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

namespace {

// The area below the menu bar, whose height the constructor adds. All positions in createControls
// are pixels inside it; the conclusion box, for instance, ends at 216 + 193 = 409 across and 248 +
// 137 = 385 down.
constexpr int ClientWidth = 432;
constexpr int ClientHeight = 404;

// The window's monospaced Gothic and the proportional one of the two headings, with the
// Japanese Gothic fonts a Linux desktop has in their place.
QFont gothic(bool proportional) {
    QFont font;
    // Qt takes the families in order of preference, so the Linux names matter only where the
    // Windows ones are not installed.
    font.setFamilies(
        proportional ? QStringList{"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPAPゴシック", "IPAGothic"}
                     : QStringList{"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "IPAゴシック"});
    // A size in pixels, like the layout's coordinates; a size in points would change with the
    // screen's DPI and outgrow the fixed boxes.
    font.setPixelSize(12);
    return font;
}

// The label gets its size once, from its caption and the font it has at that moment. Whoever
// changes the font afterwards must call adjustSize() again, or the text may be cut off.
QLabel* label(const QString& caption, int x, int y, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QStringList items(std::span<const std::string_view> texts) {
    QStringList list;
    for (const std::string_view text : texts)
        list << QString::fromUtf8(text);
    return list;
}

NumberField* inputEdit(int x, int y, QWidget* parent) {
    auto* e = new NumberField(parent);
    e->setGeometry(x, y, 121, 20);
    e->setText(QString::fromUtf8(meandiff::form::InitialInput));
    return e;
}

QLineEdit* resultEdit(int y, const QString& hint, QWidget* parent) {
    auto* e = new ResultEdit(hint, parent);
    e->setGeometry(72, y, 129, 20);
    // The Gothic's 12-pixel point and comma, smoothed, are two grey smudges of a kind; drawn whole
    // pixels, as the Gothic's own bitmaps draw them on Windows, the point is a dot and the comma
    // has its tail. The results are where both occur (a decimal comma in many locales).
    QFont digits = parent->font();
    digits.setStyleStrategy(QFont::NoAntialias);
    e->setFont(digits);
    return e;
}

QPushButton* button(const QString& caption, int x, int y, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(x, y, 67, 25);
    b->setAutoDefault(false);
    return b;
}

// Reads the bytes as UTF-8, the encoding QString::toStdString() writes, so Japanese text survives
// the way to the engine and back.
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("平均値の差の検定"));
    createControls();
    createMenu();
    setTabOrder();
    connectCommands();
    // Fixed size at the layout's own scale; on a HiDPI screen Qt scales the whole window.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    // Where the program draws the title bar, it has minimise and close: the window cannot grow.
    OwnTitleBarWhereNeeded(this, TitleButtons::MinimiseAndClose);
    naturalSize_ = size();
    keys_ = std::make_unique<KeyRouter>(this, keyRoutes());
    FormCreate();
}

// Members go before the base class, so the router is gone, and no longer looks at events, by the
// time QWidget deletes the child controls it points to.
TForm1::~TForm1() = default;

void TForm1::createControls() {
    // The client area at its own size, inside an area that scrolls it where the window cannot be as
    // large as it (a scale of 2 on a small screen). At its own size nothing scrolls and nothing
    // shows of the area: no frame, no scroll bar, and it is no stop of the Tab order.
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("Client"));
    client->setFont(gothic(false));
    client->setFixedSize(ClientWidth, ClientHeight);
    ClientArea = new QScrollArea(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFrameShape(QFrame::NoFrame);
    ClientArea->setFocusPolicy(Qt::NoFocus);
    ClientArea->setWidget(client);
    ClientArea->viewport()->setBackgroundRole(QPalette::Window);
    setCentralWidget(ClientArea);
    // The control that takes the keyboard is scrolled into view, however it got it.
    connect(qApp, &QApplication::focusChanged, ClientArea, [this, client](QWidget*, QWidget* now) {
        if (now && client->isAncestorOf(now))
            ClientArea->ensureWidgetVisible(now, 8, 8);
    });

    NullHypoLabel = label(QStringLiteral("帰無仮説：2つの標本の平均値は等しい。"), 32, 8, client);
    QFont bold = NullHypoLabel->font();
    bold.setBold(true);
    NullHypoLabel->setFont(bold);
    NullHypoLabel->adjustSize();
    Sample1Label = label(QStringLiteral("標本１の統計量"), 80, 40, client);
    Sample2Label = label(QStringLiteral("標本２の統計量"), 280, 40, client);
    for (QLabel* heading : {Sample1Label, Sample2Label}) {
        heading->setFont(gothic(true));
        heading->adjustSize();
    }

    Label1 = label(QStringLiteral("標本数"), 24, 56, client);
    NSamples1 = inputEdit(80, 56, client);
    Label2 = label(QStringLiteral("標本数"), 224, 56, client);
    NSamples2 = inputEdit(280, 56, client);
    Label3 = label(QStringLiteral("平均値"), 24, 80, client);
    Mean1Edit = inputEdit(80, 80, client);
    Label4 = label(QStringLiteral("平均値"), 224, 80, client);
    Mean2Edit = inputEdit(280, 80, client);
    Label5 = label(QStringLiteral("標準偏差"), 24, 104, client);
    Sd1Edit = inputEdit(80, 104, client);
    Label6 = label(QStringLiteral("標準偏差"), 224, 104, client);
    Sd2Edit = inputEdit(280, 104, client);

    IsSdKnown = new QCheckBox(QStringLiteral("母集団の標準偏差は既知"), client);
    IsSdKnown->setGeometry(128, 128, 161, 17);

    SigLevel = new RadioGroup(QStringLiteral("有意水準"), items(meandiff::form::LevelItems), client);
    SigLevel->setGeometry(40, 160, 89, 57);
    KindOfTest = new RadioGroup(QStringLiteral("検定の種類"), items(meandiff::form::KindItems), client);
    KindOfTest->setGeometry(144, 160, 89, 57);

    CalcBtn = button(QStringLiteral("計算(&R)"), 264, 160, client);
    HelpBtn = button(QStringLiteral("ヘルプ(&H)"), 344, 168, client);
    CopyBtn = button(QStringLiteral("コピー(&C)"), 264, 192, client);
    ExitBtn = button(QStringLiteral("終了(&X)"), 344, 200, client);

    ResultsLabel = label(QStringLiteral("計算結果"), 80, 240, client);
    Label7 = label(QStringLiteral("F値"), 24, 256, client);
    FValueEdit = resultEdit(256, QStringLiteral("2標本の分散の比"), client);
    Label8 = label(QStringLiteral("確率"), 24, 280, client);
    ProbFEdit = resultEdit(280, QStringLiteral("Fが上の値よりも大きくなる確率"), client);
    Label9 = label(QString::fromUtf8(meandiff::form::StatisticLabel(false)), 24, 312, client);
    TValueEdit = resultEdit(312, QStringLiteral("確率変数の値"), client);
    Label10 = label(QStringLiteral("自由度"), 24, 336, client);
    DegFreeEdit = resultEdit(336, QStringLiteral("ｔはこの自由度のｔ分布に従う"), client);
    Label11 = label(QStringLiteral("p値"), 24, 360, client);
    ProbTEdit = resultEdit(360, QStringLiteral("確率変数が上の値よりも大きくなる確率"), client);

    ConclusionBox = new QGroupBox(QStringLiteral("結論"), client);
    ConclusionBox->setGeometry(216, 248, 193, 137);
    ConclusionBox->setFocusPolicy(Qt::NoFocus);
    ConclusionLabel =
        new TConclusionLabel(QString::fromUtf8(meandiff::form::InitialConclusion), ConclusionBox);
    ConclusionLabel->setGeometry(16, 24, 161, 97);

    // What a screen reader says of each edit: which sample and which quantity, and for a result its
    // hint. Buttons, the check box, the radio buttons and the conclusion speak their own texts.
    const std::pair<QLineEdit*, const char*> spoken[] = {
        {NSamples1, "標本１の標本数"}, {Mean1Edit, "標本１の平均値"},
        {Sd1Edit, "標本１の標準偏差"}, {NSamples2, "標本２の標本数"},
        {Mean2Edit, "標本２の平均値"}, {Sd2Edit, "標本２の標準偏差"},
        {FValueEdit, "Ｆ値"},          {ProbFEdit, "Ｆ値の確率"},
        {DegFreeEdit, "自由度"},       {ProbTEdit, "ｐ値"}};
    for (const auto& [edit, name] : spoken) {
        edit->setAccessibleName(QString::fromUtf8(name));
        edit->setAccessibleDescription(edit->toolTip());
    }
    // The statistic is named by its label, which the known-SD switch changes.
    TValueEdit->setAccessibleName(Label9->text());
    TValueEdit->setAccessibleDescription(TValueEdit->toolTip());
    // A button is named by its caption without the access key, which screen readers give as its
    // shortcut (Alt+R).
    const std::pair<QPushButton*, const char*> buttonNames[] = {
        {CalcBtn, "計算"}, {HelpBtn, "ヘルプ"}, {CopyBtn, "コピー"}, {ExitBtn, "終了"}};
    for (const auto& [button, name] : buttonNames)
        button->setAccessibleName(QString::fromUtf8(name));

    // The controls answer to their names, as the window description knows them.
    // clang-format off
    const std::pair<QWidget*, const char*> names[] = {
        {NullHypoLabel, "NullHypoLabel"}, {Sample1Label, "Sample1Label"}, {Sample2Label, "Sample2Label"},
        {Label1, "Label1"},               {NSamples1, "NSamples1"},       {Label2, "Label2"},
        {NSamples2, "NSamples2"},         {Label3, "Label3"},             {Mean1Edit, "Mean1Edit"},
        {Label4, "Label4"},               {Mean2Edit, "Mean2Edit"},       {Label5, "Label5"},
        {Sd1Edit, "Sd1Edit"},             {Label6, "Label6"},             {Sd2Edit, "Sd2Edit"},
        {IsSdKnown, "IsSdKnown"},         {SigLevel, "SigLevel"},         {KindOfTest, "KindOfTest"},
        {CalcBtn, "CalcBtn"},             {HelpBtn, "HelpBtn"},           {CopyBtn, "CopyBtn"},
        {ExitBtn, "ExitBtn"},             {ResultsLabel, "ResultsLabel"}, {Label7, "Label7"},
        {FValueEdit, "FValueEdit"},       {Label8, "Label8"},             {ProbFEdit, "ProbFEdit"},
        {Label9, "Label9"},               {TValueEdit, "TValueEdit"},     {Label10, "Label10"},
        {DegFreeEdit, "DegFreeEdit"},     {Label11, "Label11"},           {ProbTEdit, "ProbTEdit"},
        {ConclusionBox, "ConclusionBox"}, {ConclusionLabel, "ConclusionLabel"}};
    // clang-format on
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
}

// The items only get their captions here; connectCommands gives them their handlers.
void TForm1::createMenu() {
    setObjectName(QStringLiteral("Form1"));
    miFile = menuBar()->addMenu(QStringLiteral("&File"));
    miFCalc = miFile->addAction(QStringLiteral("&Execute"));
    miFCopyToClipboard = miFile->addAction(QStringLiteral("&Copy to clipboard"));
    miFile->addSeparator();
    miFExit = miFile->addAction(QStringLiteral("E&xit"));
    miHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    miHContents = miHelp->addAction(QStringLiteral("&Help Contents"));
    miHelp->addSeparator();
    miHAbout = miHelp->addAction(QStringLiteral("&About..."));
}

// The stops by their names; a radio group is entered at its chosen item, which RadioGroup keeps the
// only stop among its buttons.
void TForm1::setTabOrder() {
    QList<QWidget*> order;
    for (const std::string_view name : meandiff::form::TabOrder) {
        QWidget* stop = findChild<QWidget*>(QString::fromUtf8(name));
        Q_ASSERT(stop);
        if (auto* group = dynamic_cast<RadioGroup*>(stop))
            for (int i = 0; i < group->count(); ++i)
                order << group->button(i);
        else
            order << stop;
    }
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
}

void TForm1::connectCommands() {
    // A button and its menu item run the same handler; none of them looks at its sender.
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        // The slot takes no arguments, so the bool that clicked, triggered and toggled carry is
        // dropped, and one form fits every signal. Having this as context ends the connection with
        // the window.
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(CalcBtn, &QPushButton::clicked, &TForm1::Calculate);
    on(miFCalc, &QAction::triggered, &TForm1::Calculate);
    on(CopyBtn, &QPushButton::clicked, &TForm1::CopyToClip);
    on(miFCopyToClipboard, &QAction::triggered, &TForm1::CopyToClip);
    on(ExitBtn, &QPushButton::clicked, &TForm1::FormExit);
    on(miFExit, &QAction::triggered, &TForm1::FormExit);
    on(HelpBtn, &QPushButton::clicked, &TForm1::ShowHelp);
    on(miHContents, &QAction::triggered, &TForm1::ShowHelp);
    on(miHAbout, &QAction::triggered, &TForm1::miHAboutClick);
    // toggled also fires when code changes the box, not just on a click, and the new state is
    // already in place when the handler runs.
    on(IsSdKnown, &QCheckBox::toggled, &TForm1::IsSdKnownClick);
}

// Ties the router to this window. The exit handlers return nothing, so leave() wraps each one and
// turns the fieldRefused_ flag into the answer the router wants: true for an accepted entry, false
// for a refused one.
KeyRouter::Routes TForm1::keyRoutes() {
    const auto leave = [this](void (TForm1::*handler)()) {
        return [this, handler] {
            // Cleared before each check, so that a refusal noted for an earlier field does not
            // count against this one.
            fieldRefused_ = false;
            (this->*handler)();
            return !fieldRefused_;
        };
    };
    // The fields stand in tab order, as the router requires. The access keys repeat the letters
    // marked with & in the button captions, so the two must be changed together; Alt+H is also the
    // Help menu's letter, but the button's command comes first. F1 passes topic 0 from a menu and
    // HelpContext, which is 1, from the window. The cancel route uses activeRun_ without a test,
    // so it may be called only while busy answers true.
    return {.fields = {{NSamples1, leave(&TForm1::NSamples1Exit)},
                       {Mean1Edit, leave(&TForm1::Mean1EditExit)},
                       {Sd1Edit, leave(&TForm1::Sd1EditExit)},
                       {NSamples2, leave(&TForm1::NSamples2Exit)},
                       {Mean2Edit, leave(&TForm1::Mean2EditExit)},
                       {Sd2Edit, leave(&TForm1::Sd2EditExit)}},
            .accessKeys = {{Qt::Key_R, [this] { Calculate(); }},
                           {Qt::Key_H, [this] { ShowHelp(); }},
                           {Qt::Key_C, [this] { CopyToClip(); }},
                           {Qt::Key_X, [this] { FormExit(); }}},
            .help = [this](bool inMenu) { WinHelp(HelpFile, HELP_CONTEXT, inMenu ? 0 : HelpContext, this); },
            .busy = [this] { return activeRun_ != nullptr; },
            .cancel = [this] { activeRun_->cancel(); },
            .moveFocus = [this](bool next) { focusNextPrevChild(next); }};
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        // No larger than the work area less the frame, as soon as the frame is known.
        CentreOnScreen(this,
                       [this](const QMargins& frame) { FitInto(WorkArea(screen()).size().shrunkBy(frame)); });
        // As if tabbed into: the "0" is selected, so typing replaces it.
        keys_->enterAsByTab(NSamples1);
    }
}

// Never larger than the room given; where the room is smaller than the window's own size, the
// client area scrolls, with room for its scroll bars where the screen has it, while the title bar
// and the menu bar stay where they are.
void TForm1::FitInto(const QSize& room) {
    QSize size = naturalSize_.boundedTo(room);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ClientArea);
    const bool tall = size.height() < naturalSize_.height();
    const bool wide = size.width() < naturalSize_.width();
    if (tall)
        size.setWidth(std::min(room.width(), naturalSize_.width() + bar));
    if (wide)
        size.setHeight(std::min(room.height(), size.height() + (tall ? 0 : bar)));
    setFixedSize(size);
}

// Starts the record at the zeros the six input fields display. It also sets Clip, which CopyToClip
// uses without a test, so it must run before any command can.
void TForm1::FormCreate() {
    Record.Count1 = 0;
    Record.Count2 = 0;
    Record.Mean1 = 0.0;
    Record.Mean2 = 0.0;
    Record.Sd1 = 0.0;
    Record.Sd2 = 0.0;
    Clip = Clipboard();
}

// Goes through closeEvent, so leaving by button, menu or Alt+X cancels a calculation just as
// closing the window does.
void TForm1::FormExit() { close(); }

// Closing the window ends the program at once, also during a calculation, which is then cancelled.
void TForm1::closeEvent(QCloseEvent* event) {
    // Calculate is still waiting further down the call stack here. It owns the run and resets
    // activeRun_ itself, so this only asks the run to stop.
    if (activeRun_)
        activeRun_->cancel();
    QMainWindow::closeEvent(event);
}

// The run works on a copy of the record in the background; the window stays alive and takes no
// other command meanwhile. Only a run that ends is committed: a completed one with its results, a
// failed one with the steps it completed. A cancelled one changes nothing.
void TForm1::Calculate() {
    if (activeRun_)
        return;
    const meandiff::WindowChoices choices{SigLevel->ItemText().toStdString(), KindOfTest->ItemIndex() == 0,
                                          IsSdKnown->isChecked()};
    // The format as the locale is now: a locale changed during the run changes the next run's texts,
    // never this one's.
    BackgroundRun run(Record, choices, Application::instance()->numberFormat());
    activeRun_ = &run;
    const meandiff::RunReport report = [&] {
        // The busy cursor over every control of the window at once, the fields and the button under
        // the pointer included, and the controls' own cursors back however the run ends.
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        return run.wait(this, ProgressDelay);
    }();
    activeRun_ = nullptr;
    Record = run.record();

    using End = meandiff::RunReport::End;
    switch (report.end) {
    case End::Cancelled:
        return;
    case End::Refused:
        MessageDlg(fromStd(report.message), TMsgDlgType::mtError);
        return;
    case End::Failed:
        Application::instance()->ShowGeneralError(fromStd(report.message));
        return;
    case End::Done:
        showResultTexts(report.results);
        return;
    }
}

void TForm1::ShowResults() {
    showResultTexts(meandiff::MakeResultTexts(Record, Application::instance()->numberFormat()));
}

void TForm1::showResultTexts(const meandiff::ResultTexts& texts) {
    if (texts.FValueText)
        FValueEdit->setText(fromStd(*texts.FValueText));
    if (texts.ProbFText)
        ProbFEdit->setText(fromStd(*texts.ProbFText));
    TValueEdit->setText(fromStd(texts.TValueText));
    if (texts.DegFreeText)
        DegFreeEdit->setText(fromStd(*texts.DegFreeText));
    ProbTEdit->setText(fromStd(texts.ProbTText));
    ConclusionLabel->setText(fromStd(texts.ConclusionText));
    // A screen reader hears the conclusion as it comes, in one line, as a live region's change.
    ConclusionLabel->setAccessibleName(OneLine(ConclusionLabel->text()));
    Announce(ConclusionLabel, ConclusionLabel->accessibleName());
}

// What a control shows: an edit's text, a label's caption, a radio group's chosen item.
QString TForm1::shownText(std::string_view control) const {
    const QWidget* w = findChild<const QWidget*>(QString::fromUtf8(control));
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* caption = qobject_cast<const QLabel*>(w))
        return caption->text();
    if (const auto* group = dynamic_cast<const RadioGroup*>(w))
        return group->ItemText();
    Q_ASSERT_X(false, "shownText", "no control of that name shows a text");
    return {};
}

void TForm1::CopyToClip() {
    meandiff::ClipboardTexts texts;
    for (const meandiff::form::ReportText& item : meandiff::form::ReportTexts)
        *meandiff::ClipboardText(texts, item.name) = shownText(item.control).toStdString();
    Clip->SetAsText(fromStd(meandiff::MakeClipboardReport(texts)));
    MessageDlg(QString::fromUtf8(meandiff::form::CopiedMessage), TMsgDlgType::mtInformation);
}

// Derives the help file's name from the program's own: for tool.exe it is tool.hlp in the same
// folder. The F1 route uses the fixed HelpFile name instead. The file is set before the command,
// which does not name one itself.
void TForm1::ShowHelp() {
    Application* app = Application::instance();
    app->setHelpFile(ChangeFileExt(app->ExeName(), QStringLiteral(".hlp")));
    app->HelpCommand(HELP_CONTENTS, 0, this);
}

void TForm1::miHAboutClick() {
    // A new box each time, freed as soon as it closes (also when showing it failed).
    const auto box = std::make_unique<TAboutBox>(this);
    // Returns once the box is closed, and the unique_ptr then deletes it. The window is also its
    // Qt parent, but a deleted child leaves its parent's list, so it is not deleted a second time.
    ShowModal(*box);
}
