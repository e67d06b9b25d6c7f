#pragma once

#include <string>
#include <string_view>

namespace meandiff {

// What the window shows at the moment of the Copy command, item by item (UTF-8), as the form's
// report texts name them.
struct ClipboardTexts {
    std::string NSamples1, Mean1, Sd1, NSamples2, Mean2, Sd2;
    std::string SigLevel, KindOfTest; // the chosen items' texts
    std::string FValue, ProbF;
    std::string TLabel; // the current caption of the statistic's label, "ｔ値" or "ｚ値"
    std::string TValue, ProbT, DegFree;
    std::string Conclusion; // with its own CR LF line breaks
};

// The text of the given name (one of the form's report texts), or nullptr for a name that is none.
std::string* ClipboardText(ClipboardTexts& texts, std::string_view name);
const std::string* ClipboardText(const ClipboardTexts& texts, std::string_view name);

// The tab-separated report of fifteen items: label, TAB, value for the first thirteen, then "結論"
// and the conclusion; every item ends with CR LF. Pure; any text may be empty. The desktop window
// and the web page both copy exactly this.
std::string MakeClipboardReport(const ClipboardTexts& texts);

} // namespace meandiff
