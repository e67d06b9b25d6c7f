/*
 * Turns the window's texts into the tab-separated copy. A text's name is looked up in
 * form::ReportTexts and its index picks the member, a path shared by the accessors and the report.
 */
#include "engine/texts/clipboardreport.h"

#include "engine/texts/crlf.h"
#include "engine/texts/form.h"

#include <array>

namespace meandiff {
namespace {

// The members in the order of the form's report texts, which name them.
constexpr std::array<std::string ClipboardTexts::*, form::ReportTexts.size()> Members{
    &ClipboardTexts::NSamples1, &ClipboardTexts::Mean1,      &ClipboardTexts::Sd1,
    &ClipboardTexts::NSamples2, &ClipboardTexts::Mean2,      &ClipboardTexts::Sd2,
    &ClipboardTexts::SigLevel,  &ClipboardTexts::KindOfTest, &ClipboardTexts::FValue,
    &ClipboardTexts::ProbF,     &ClipboardTexts::TLabel,     &ClipboardTexts::TValue,
    &ClipboardTexts::ProbT,     &ClipboardTexts::DegFree,    &ClipboardTexts::Conclusion};

// Entry i of form::ReportTexts must name Members[i]; reordering only one of them would silently
// return another item's text.
std::string ClipboardTexts::*memberNamed(std::string_view name) {
    for (std::size_t i = 0; i < Members.size(); ++i)
        if (form::ReportTexts[i].name == name)
            return Members[i];
    return nullptr;
}

} // namespace

std::string* ClipboardText(ClipboardTexts& texts, std::string_view name) {
    const auto member = memberNamed(name);
    // A null member pointer must not be applied to an object, hence the test first.
    return member ? &(texts.*member) : nullptr;
}

const std::string* ClipboardText(const ClipboardTexts& texts, std::string_view name) {
    const auto member = memberNamed(name);
    return member ? &(texts.*member) : nullptr;
}

std::string MakeClipboardReport(const ClipboardTexts& t) {
    std::string report;
    for (const form::ReportLine& line : form::ReportLines) {
        // An empty caption marks a line labelled at run time, with TLabel.
        report += line.caption.empty() ? std::string_view(t.TLabel) : line.caption;
        report += '\t';
        // Dereferenced unchecked, so each line's name must exist in form::ReportTexts.
        report += *ClipboardText(t, line.text);
        report += CrLf;
    }
    // The conclusion can span several lines, so it starts below its caption, without a tab.
    report += form::ConclusionCaption;
    report += CrLf;
    report += t.Conclusion;
    report += CrLf;
    return report;
}

} // namespace meandiff
