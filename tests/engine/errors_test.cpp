#include "engine/errors.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

// The general error display appends "." only when the message's last character sorts after it.
TEST(WithFinalPeriod, AppendsAPeriodOnlyAfterCharactersThatSortAfterIt) {
    const std::pair<const char*, const char*> rows[] = {
        {"0 による浮動小数点数除算", "0 による浮動小数点数除算."},
        {"クリップボードを開くことができません", "クリップボードを開くことができません."},
        {"ends with a letter", "ends with a letter."},
        {"ends with a digit 7", "ends with a digit 7."},
        {"ends with a period.", "ends with a period."},
        {"ends with a bracket (x)", "ends with a bracket (x)"},
        {"ends with a hyphen -", "ends with a hyphen -"},
        {"", ""},
    };
    for (const auto& [message, shown] : rows)
        EXPECT_EQ(withFinalPeriod(message), shown) << message;
}

} // namespace
} // namespace meandiff
