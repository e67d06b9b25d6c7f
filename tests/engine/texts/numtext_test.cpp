/*
 * Pins the conversions between numbers and their texts in both directions: reals and 32-bit
 * integers written out, and typed texts read back or refused. The tests are tables whose failures
 * print the row's name or text, so a broken case can be found without a debugger. Readers and
 * writers are checked separately because they are not exact inverses: reading takes many spellings
 * of one value, while writing gives a single normal form. Reals depend on the NumberFormat passed
 * in, integers do not.
 */
#include "engine/errors.h"
#include "engine/texts/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace meandiff {
namespace {

// The value is a long double so that a row can hold more digits than a double keeps, as the carry
// and double-rounding rows need.
struct FloatText {
    const char* name;
    long double value;
    const char* text;
};

// Plain form covers magnitudes from 1e-4 to below 1e15, and the choice is made after rounding:
// 999999999999999.9 becomes 1E15 at 15 digits although the value itself is smaller. Zero loses its
// sign, and infinities and NaN give words instead of raising an error.
TEST(FloatToStr, WritesGeneralFormatWith15Digits) {
    const FloatText rows[] = {
        {"two thirds", 2.0L / 3, "0.666666666666667"},
        {"level", 0.05, "0.05"},
        {"whole", 18, "18"},
        {"negative", -2.5, "-2.5"},
        {"just below 1e-4", 0.00009999, "9.999E-5"},
        {"1e-4 is plain", 0.0001, "0.0001"},
        {"1e15 takes the exponent", 1e15, "1E15"},
        {"largest plain", 999999999999999.0, "999999999999999"},
        {"rounds up to 1e15", 999999999999999.9, "1E15"},
        {"big", 1.5e300, "1.5E300"},
        {"negative exponent form", -1.234e-5, "-1.234E-5"},
        {"carry through nines", 9.999999999999999999L, "10"},
        {"positive zero", 0.0L, "0"},
        {"negative zero", -0.0L, "0"},
        {"infinity", std::numeric_limits<long double>::infinity(), "INF"},
        {"negative infinity", -std::numeric_limits<long double>::infinity(), "-INF"},
        {"nan", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {"largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        // 0.1234567890123454999... reaches 18 digits as ...455000, whose 16th digit then rounds up:
        // the two roundings differ from one direct rounding to 15 digits.
        {"double rounding", 0.12345678901234549999L, "0.123456789012346"},
        {"p value", 0.0106616676096133, "0.0106616676096133"},
        // Exactly 0.44246985058964649617...: 18 digits give ...6496, whose 16th digit rounds down;
        // 17 digits would give ...6465 and round up.
        {"double rounded first to 18 digits", 0.4424698505896465, "0.442469850589646"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FloatToStr(row.value, ProgramFormat), row.text) << row.name;
}

TEST(FloatToStr, WritesTheFormatsDecimalSeparator) {
    const NumberFormat comma = NumberFormat::WithSeparator(",");
    EXPECT_EQ(FloatToStr(0.05, comma), "0,05");
    EXPECT_EQ(FloatToStr(1.5e300, comma), "1,5E300");
    // The first character of a longer text, however many bytes it takes; "." for none.
    EXPECT_EQ(FloatToStr(0.05, NumberFormat::WithSeparator("\u066Bx")), "0\u066B05");
    // This separator takes four bytes in UTF-8 where the one above takes two, so cutting at a
    // fixed byte count would fail one of the rows.
    EXPECT_EQ(FloatToStr(0.05, NumberFormat::WithSeparator("\U0001D7CEx")), "0\U0001D7CE05");
    EXPECT_EQ(FloatToStr(0.05, NumberFormat::WithSeparator("")), "0.05");
}

TEST(IntToStr, WritesDecimalDigits) {
    EXPECT_EQ(IntToStr(0), "0");
    // The lowest value is spelled as a subtraction because 2147483648 does not fit an int before
    // the minus is applied.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

struct ReadFloat {
    const char* text;
    long double value;
};

// Blanks may stand on both sides, a lone point reads as 0, and an exponent letter without digits
// counts as exponent 0. Leading zeros in the exponent do not add to its size. The comparison is
// exact, so fractions keep their L suffix: a plain 0.05 would be rounded to double first and
// differ where long double is wider. 1E500 passes although no double can hold it; the narrowing to
// double is a later step.
TEST(StrToFloat, AcceptsTheGrammar) {
    const ReadFloat rows[] = {
        {"1.50", 1.5L},
        {" 7", 7},
        {"1e1", 10},
        {"  -2.5E-3  ", -2.5e-3L},
        {".", 0},
        {"1E", 1},
        {"1e+", 1},
        {"+.5", 0.5L},
        {"5.", 5},
        {"-0", 0},
        {"1E499", 1e499L},
        {"1E00000000000001", 10},
        {"0.05", 0.05L},
        {"1E500", 1e500L},
        {"1e-4940", 1e-4940L}, // underflow is no error: a denormal
    };
    for (const auto& row : rows)
        EXPECT_EQ(StrToFloat(row.text, ProgramFormat), row.value) << "'" << row.text << "'";
}

// Only spaces count as blanks, so a tab is refused on either side. Exponents out of range, such as
// 1e4933, get the same message as malformed text, not an overflow error. INF and NAN are refused
// although FloatToStr writes them.
TEST(StrToFloat, RefusesWithTheWholeText) {
    const char* rows[] = {"",       "   ", "abc",  "+",     "-",   "E5",     "1 2",
                          "1.5x",   "1,5", "1e5.", "\t1",   "1\t", "1E5000", "1e-5000",
                          "1e4933", "--1", "0x10", "1.2.3", "INF", "NAN",    "1e 5"};
    for (const char* text : rows) {
        try {
            StrToFloat(text, ProgramFormat);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' は浮動小数点数ではありません");
        }
    }
}

TEST(StrToFloat, ReadsTheFormatsDecimalSeparator) {
    const NumberFormat comma = NumberFormat::WithSeparator(",");
    EXPECT_EQ(StrToFloat("0,5", comma), 0.5L);
    // The format's separator replaces the point; it is not accepted beside it.
    EXPECT_THROW(StrToFloat("0.05", comma), EConvertError);
    EXPECT_EQ(StrToFloat("1\u066B5", NumberFormat::WithSeparator("\u066B")), 1.5L);
}

struct ReadInt {
    const char* text;
    std::int32_t value;
};

// Hex digits fill 32 bits and are taken as two's complement, so $FFFFFFFF is -1, while decimal
// digits must fit the signed range. Leading zeros do not count towards the width: $000000001 has
// nine digits and is still 1.
TEST(StrToInt, AcceptsDecimalAndHex) {
    const ReadInt rows[] = {
        {"10", 10},
        {"  -3", -3},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0000000000012", 12},
        {"$10", 16},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"$000000001", 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StrToInt(row.text), row.value) << "'" << row.text << "'";
}

// Unlike StrToFloat, trailing spaces are refused here ("10 "), and a sign cannot precede a hex
// prefix. $1FFFFFFFF needs 33 bits and is refused, not truncated.
TEST(StrToInt, RefusesWithTheWholeText) {
    const char* rows[] = {
        "",   "   ",  "1.5",        "10 ", "1e3", "2147483648", "-2147483649", "$",
        "0x", "-$10", "$1FFFFFFFF", "$G",  "\t1", "- 5",        "+",           "99999999999999999999"};
    for (const char* text : rows) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            // The quoted text keeps its blanks, so the message shows exactly what was passed in.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' は整数ではありません");
        }
    }
}

} // namespace
} // namespace meandiff
