#include "engine/texts/fieldvalue.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

// A refusal leaves the stored value alone and writes it back in its normal form, not as it was
// typed before; an acceptance stores the value and writes nothing back.
TEST(FieldCheck, AcceptsOrRefusesAndRestoresTheNormalForm) {
    std::int32_t size = 16; // accepted earlier as "$10"
    const FieldCheck refusedSize = CheckSizeField("1.5", size);
    EXPECT_FALSE(refusedSize.accepted);
    EXPECT_EQ(refusedSize.message, "'1.5' は整数ではありません");
    EXPECT_EQ(refusedSize.restored, "16");
    EXPECT_EQ(size, 16);
    EXPECT_TRUE(CheckSizeField(" -3", size).accepted);
    EXPECT_EQ(size, -3);

    double mean = 1.5; // accepted earlier as "1.50"
    const struct {
        const char* text;
        const char* message;
    } refusals[] = {{"", "'' は浮動小数点数ではありません"},
                    {"x", "'x' は浮動小数点数ではありません"},
                    {"1e400", "浮動小数点数のオーバーフロー"}};
    for (const auto& row : refusals) {
        const FieldCheck check = CheckRealField(row.text, mean, ProgramFormat);
        EXPECT_FALSE(check.accepted) << row.text;
        EXPECT_EQ(check.message, row.message);
        EXPECT_EQ(check.restored, "1.5");
        EXPECT_EQ(mean, 1.5);
    }
    EXPECT_TRUE(CheckRealField("1e1", mean, ProgramFormat).accepted);
    EXPECT_EQ(mean, 10);
}

} // namespace
} // namespace meandiff
