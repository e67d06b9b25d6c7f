#pragma once

#include <array>
#include <chrono>
#include <string_view>

// The form that the window and the web page both show, described once: the order the keyboard walks
// it, the texts the report copies and their captions, the texts the form starts with, the label of
// the statistic, the items of the two choices, the message of the Copy command and the timings of a
// run. The window builds and reads its controls by these names and the page is written from them;
// neither restates them. Controls are named as the window knows them ("NSamples1", "CalcBtn", ...).
namespace meandiff::form {

// The stops of Tab, in order. A radio group is one stop, entered at its chosen item; a result edit
// that is switched off (the F-test's and the degrees of freedom's in a z test) is passed over.
inline constexpr std::array<std::string_view, 18> TabOrder{
    "NSamples1",   "Mean1Edit", "Sd1Edit",    "NSamples2",  "Mean2Edit", "Sd2Edit",
    "IsSdKnown",   "SigLevel",  "KindOfTest", "CalcBtn",    "ExitBtn",   "TValueEdit",
    "DegFreeEdit", "ProbTEdit", "ProbFEdit",  "FValueEdit", "HelpBtn",   "CopyBtn"};

// One of the fifteen texts the Copy command reads: its name in the report (as ClipboardTexts names
// its members) and the control it is read from, an edit's text, a label's caption or the chosen
// item of a radio group.
struct ReportText {
    std::string_view name;
    std::string_view control;
};

// The fifteen texts in the order the command reads them.
inline constexpr std::array<ReportText, 15> ReportTexts{{
    {"NSamples1", "NSamples1"},
    {"Mean1", "Mean1Edit"},
    {"Sd1", "Sd1Edit"},
    {"NSamples2", "NSamples2"},
    {"Mean2", "Mean2Edit"},
    {"Sd2", "Sd2Edit"},
    {"SigLevel", "SigLevel"},
    {"KindOfTest", "KindOfTest"},
    {"FValue", "FValueEdit"},
    {"ProbF", "ProbFEdit"},
    {"TLabel", "Label9"},
    {"TValue", "TValueEdit"},
    {"ProbT", "ProbTEdit"},
    {"DegFree", "DegFreeEdit"},
    {"Conclusion", "ConclusionLabel"},
}};

// The report's captions, the labels before the TAB of its first thirteen items, in their order, and
// its fourteenth item. They are the report's own, not the window's: full-width digits and "Ｆ",
// "検定方法", and "確率" for both probabilities; the statistic (its caption the label's, "ｔ値" or
// "ｚ値", as the form shows it at the moment of copying) comes before its p value and the degrees of
// freedom.
struct ReportLine {
    std::string_view caption; // empty: the statistic's label as shown
    std::string_view text;    // the name of the text after the TAB
};
inline constexpr std::array<ReportLine, 13> ReportLines{{
    {"標本数１", "NSamples1"},
    {"平均値１", "Mean1"},
    {"標準偏差１", "Sd1"},
    {"標本数２", "NSamples2"},
    {"平均値２", "Mean2"},
    {"標準偏差２", "Sd2"},
    {"有意水準", "SigLevel"},
    {"検定方法", "KindOfTest"},
    {"Ｆ値", "FValue"},
    {"確率", "ProbF"},
    {"", "TValue"},
    {"確率", "ProbT"},
    {"自由度", "DegFree"},
}};
inline constexpr std::string_view ConclusionCaption = "結論";

// The statistic's label ("Label9"): the t value's, or the z value's where the population standard
// deviations are known.
constexpr std::string_view StatisticLabel(bool sdKnown) { return sdKnown ? "ｚ値" : "ｔ値"; }

// The texts the form starts with: every input field's, and the conclusion's before any calculation.
// The result edits start empty.
inline constexpr std::string_view InitialInput = "0";
inline constexpr std::string_view InitialConclusion = "計算されていません。";

// The items of the two radio groups, the first chosen at the start. The level items are the
// program's own texts and read the same in every locale.
inline constexpr std::array<std::string_view, 2> LevelItems{"0.05", "0.01"};
inline constexpr std::array<std::string_view, 2> KindItems{"両側検定", "片側検定"};

// What the Copy command says once the report is on the clipboard.
inline constexpr std::string_view CopiedMessage = "クリップボードにコピーしました。";

// How long a run goes on before its progress box shows, and how often the box then shows how far
// the run has come.
inline constexpr std::chrono::milliseconds ProgressDelay{300};
inline constexpr std::chrono::milliseconds ProgressInterval{50};

} // namespace meandiff::form
