// How the batch reads a cell before, and beside, the window's rules.
#include "batch/cells.h"
#include "batch/rowanswers.h"
#include "engine/stats/fparith.h"
#include "engine/texts/fieldvalue.h"
#include "engine/texts/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace meandiff::batch {
namespace {

// A size in any form R, pandas and spreadsheets write a whole number in is that number; a fraction,
// a size past 32 bits and a form that is no number stay errors. The quick look that chooses where a
// block ends (SizeValue) reads sizes by the same rule as the row.
TEST(Cells, SizesInEveryFormThatWritesAWholeNumber) {
    const struct {
        const char* cell;
        char decimal;
        std::optional<std::int32_t> size;
    } cases[] = {
        {"999999", '.', 999999},
        {"  +1000000", '.', 1000000},
        {"$F4240", '.', 1000000},
        {"0xf4240", '.', 1000000},
        {"x10", '.', 16},
        {"\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x90", '.', 100}, // full-width 100
        {"1000000.0", '.', 1000000},                        // as pandas writes a whole number
        {"9,000", ',', 9},                                  // the same with a decimal comma
        {"1e+05", '.', 100000},                             // as R's write.csv writes 100000
        {"2E6", '.', 2000000},
        {"1.5e3", '.', 1500},
        {"100000.0e-2", '.', 1000},
        {"2147483647", '.', 2147483647},
        {"2.147483647E9", '.', 2147483647},
        {"-1e2", '.', -100}, // a whole number, which the window's guard refuses
        {"0e400", '.', 0},
        {"10 ", '.', 10},            // a blank after a size, as before it
        {"10\xE3\x80\x80", '.', 10}, // a full-width space too
        {"9.5", '.', std::nullopt},  // a fraction
        {"1e-1", '.', std::nullopt},
        {"1.25e1", '.', std::nullopt},
        {"2.147483648e9", '.', std::nullopt}, // past 32 bits
        {"3e9", '.', std::nullopt},
        {"1e400", '.', std::nullopt},
        {"9.", '.', std::nullopt}, // digits on both sides of a decimal sign
        {".9e1", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"9.0", ',', std::nullopt}, // a point is no decimal sign where the table's is a comma
        {"$9.0", '.', std::nullopt},
        {"-2000000", '.', -2000000},
        {"abc", '.', std::nullopt},
        {"", '.', std::nullopt},
        {"99999999999999999999999", '.', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeValue(c.cell, c.decimal), c.size) << c.cell;
    EXPECT_TRUE(IsLongRow(*SizeValue("999999", '.'), *SizeValue("1", '.'), false));
    EXPECT_FALSE(IsLongRow(*SizeValue("999998", '.'), *SizeValue("1", '.'), false));
    EXPECT_FALSE(
        IsLongRow(*SizeValue("$F4240", '.'), *SizeValue("$F4240", '.'), true)); // a z test has no sums
}

TEST(Cells, MissingValuesAsRAndPandasWriteThem) {
    for (const char* missing : {"", "NA", "N/A", "#N/A", "NaN", "nan", "NAN"})
        EXPECT_TRUE(IsMissing(missing)) << missing;
    for (const char* value : {"0", "na", "N", "NA ", "nano", "None", "-"})
        EXPECT_FALSE(IsMissing(value)) << value;
}

// The standard answers read every number to the nearest double, as the C library's strtod does
// (glibc's is correctly rounded): the first rows are shortest decimal forms of doubles that the
// window's reading (the nearest extended value, then rounded to double) takes for the neighbouring
// double, found among a million random doubles; then the decimal sign, the window's forms and the
// ends of the range.
TEST(Cells, StandardNumbersAreTheNearestDoubles) {
    const struct {
        const char* text;
        char decimal;
        const char* plain; // the same number as strtod reads it
        bool windowDiffers;
    } cases[] = {
        {"0.4602660221324473", '.', "0.4602660221324473", true},
        {"0.000849482235792938", '.', "0.000849482235792938", true},
        {"8141.688585180676", '.', "8141.688585180676", true},
        {"5.073412111197801", '.', "5.073412111197801", true},
        {"-43.61388937258317", '.', "-43.61388937258317", true},
        {"-0.00622334147692132", '.', "-0.00622334147692132", true},
        {"-7.760394246745975", '.', "-7.760394246745975", true},
        {"5.961951688749954e-06", '.', "5.961951688749954e-06", true},
        {"-7918.135593022997", '.', "-7918.135593022997", true},
        {"401157.7288163669", '.', "401157.7288163669", true},
        {"0.04713372314056977", '.', "0.04713372314056977", true},
        {"5.6375173996979", '.', "5.6375173996979", true},
        {"5,073412111197801", ',', "5.073412111197801", true},
        {"  +5.073412111197801E0  ", '.', "5.073412111197801", true},
        {"\xEF\xBC\x95\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x97\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x91\xEF\xBC\x92"
         "\xEF"
         "\xBC\x91\xEF\xBC\x91\xEF\xBC\x91\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x97\xEF\xBC\x98\xEF\xBC\x90\xEF"
         "\xBC\x91",
         '.', "5.073412111197801", true}, // in full-width digits, as the window reads them
        {"0.1", '.', "0.1", false},
        {".", '.', "0", false},
        {"-.5", '.', "-0.5", false},
        {"1E", '.', "1", false},
        {"1e+", '.', "1", false},
        {"9007199254740993", '.', "9007199254740993", false}, // halfway between two doubles
        {"2.2250738585072011e-308", '.', "2.2250738585072011e-308", false},
        {"4.9406564584124654e-324", '.', "4.9406564584124654e-324", false},
        {"2.4703282292062328e-324", '.', "2.4703282292062328e-324", false}, // just above half the least
        {"1e-400", '.', "1e-400", false},
        {"1.7976931348623157e308", '.', "1.7976931348623157e308", false},
        {"1e400", '.', "1e400", false}, // an infinity: the window refuses such a cell before
    };
    std::string storage;
    for (const auto& c : cases) {
        const std::optional<double> ours = StandardNumber(NarrowedCell(c.text, storage), c.decimal);
        const double strtod = std::strtod(c.plain, nullptr);
        ASSERT_TRUE(ours) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*ours), std::bit_cast<std::uint64_t>(strtod)) << c.text;
        if (c.windowDiffers) {
            const double window = fp::toDouble(StrToFloat(c.plain, ProgramFormat));
            EXPECT_NE(window, strtod) << c.text << ": not a hard case";
        }
    }
    for (const char* text : {"", "abc", "1.2.3", "e5", "1e5x", "1,5", "- 1", "+-1"})
        EXPECT_EQ(StandardNumber(text, '.'), std::nullopt) << text;
}

// Where only the standard answers are asked, a mean or SD that the window's field check is sure to
// accept is read without it: every such text must be one the check accepts, read to the same double
// as after the check. The texts: the ends of the exponent the window reads and of the double range,
// the forms of the window's rules, and the shortest digits of random doubles of every magnitude.
TEST(Cells, ANumberTakenWithoutTheWindowsCheckIsOneItAccepts) {
    const struct {
        const char* text;
        char decimal;
        bool taken; // without the check
    } cases[] = {
        {"48", '.', true},
        {" -3.25 ", '.', true},
        {"+.5E-3", '.', true},
        {"12,5", ',', true},
        {".", '.', true},
        {"1E", '.', true},
        {"1e499", '.', false}, // beyond the doubles: refused
        {"1e0499", '.', false},
        {"1e500", '.', false},
        {"1e5000", '.', false}, // an exponent the window stops reading: refused
        {"0e5000", '.', false},
        {"0e499", '.', true},
        {"0e0499", '.', true},
        {"1e-499", '.', true}, // below the doubles: 0
        {"1e-5000", '.', false},
        {"4.9e-324", '.', true},
        {"8.988465674311579e307", '.', true},   // just below 2^1023
        {"8.98846567431158e307", '.', false},   // 2^1023: the check decides (it accepts)
        {"1.7976931348623157e308", '.', false}, // the largest double: the same
        {"1.7976931348623158e308", '.', false}, // beyond it, refused
        {"-1.7976931348623159e308", '.', false},
        {"abc", '.', false},
        {"1.5", ',', false},
        {"", '.', false},
    };
    const auto windowReads = [](std::string_view text, char decimal, double& value) {
        return CheckRealField(text, value, NumberFormat::WithSeparator({&decimal, 1})).accepted;
    };
    for (const auto& c : cases) {
        const std::optional<double> taken = AcceptedStandardNumber(c.text, c.decimal);
        EXPECT_EQ(taken.has_value(), c.taken) << c.text;
        double value = 0;
        if (taken) {
            EXPECT_TRUE(windowReads(c.text, c.decimal, value)) << c.text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*taken),
                      std::bit_cast<std::uint64_t>(*StandardNumber(c.text, c.decimal)))
                << c.text;
        }
    }
    std::mt19937_64 random(6);
    for (int i = 0; i < 200000; ++i) {
        const double d = std::bit_cast<double>(random());
        char text[32];
        const std::string_view t(text,
                                 static_cast<std::size_t>(std::to_chars(text, text + 32, d).ptr - text));
        const std::optional<double> taken = AcceptedStandardNumber(t, '.');
        double value = 0;
        const bool accepted = windowReads(t, '.', value);
        // Every finite double below 2^1023 is taken, and is itself; the others are the check's.
        ASSERT_EQ(taken.has_value(), std::isfinite(d) && std::fabs(d) < 0x1p1023) << t;
        if (taken) {
            ASSERT_TRUE(accepted) << t;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*taken), std::bit_cast<std::uint64_t>(d)) << t;
        }
    }
}

} // namespace
} // namespace meandiff::batch
