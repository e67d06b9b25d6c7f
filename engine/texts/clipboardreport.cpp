#include "engine/texts/clipboardreport.h"

#include "engine/texts/crlf.h"

#include <string_view>
#include <utility>

namespace meandiff {

std::string MakeClipboardReport(const ClipboardTexts& t) {
    // The labels are the report's own, not the window's: full-width digits and "Ｆ", "検定方法",
    // and "確率" for both probabilities; the statistic comes before its p value and the degrees of
    // freedom.
    const std::pair<std::string_view, const std::string*> items[] = {
        {"標本数１", &t.NSamples1}, {"平均値１", &t.Mean1},      {"標準偏差１", &t.Sd1},
        {"標本数２", &t.NSamples2}, {"平均値２", &t.Mean2},      {"標準偏差２", &t.Sd2},
        {"有意水準", &t.SigLevel},  {"検定方法", &t.KindOfTest}, {"Ｆ値", &t.FValue},
        {"確率", &t.ProbF},         {t.TLabel, &t.TValue},       {"確率", &t.ProbT},
        {"自由度", &t.DegFree},
    };
    std::string report;
    for (const auto& [label, value] : items) {
        report += label;
        report += '\t';
        report += *value;
        report += CrLf;
    }
    report += "結論";
    report += CrLf;
    report += t.Conclusion;
    report += CrLf;
    return report;
}

} // namespace meandiff
