#pragma once

#include "engine/stats/testrecord.h"
#include "engine/texts/numberformat.h"

#include <optional>
#include <string>

namespace meandiff {

// What the window shows of a completed test. An absent text leaves its control as it was.
struct ResultTexts {
    std::optional<std::string> FValueText;
    std::optional<std::string> ProbFText;
    std::string TValueText; // the z value in a z test
    std::optional<std::string> DegFreeText;
    std::string ProbTText;
    std::string ConclusionText; // four (z test) or five lines, CR LF between them, none at the end
};

// The five number texts and the conclusion of a completed test, numbers in the given format. Pure;
// never fails.
ResultTexts MakeResultTexts(const TestRecord& record, const NumberFormat& format);

} // namespace meandiff
