// The software extended type on cases whose results are known bit for bit (each one the x87's own
// result): what the differential test checks by the hundred million where there is an x87, pinned
// here for every machine.
#include "engine/ext80/ext.h"
#include "engine/ext80/softext.h"
#include "tests/engine/ext80/extbitsprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#if defined(MEANDIFF_HAS_X87)
#include "tests/engine/ext80/x87reference.h"
#endif

namespace meandiff::fp {
namespace {

struct Operation {
    const char* name;
    char op;
    ExtBits a;
    ExtBits b;
    ExtBits result;
};

// One operation, in our type or (on x86) in the x87's long double: + - * / or r for the square
// root of a.
template <typename T> T apply(char op, T a, T b) {
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    case '/':
        return a / b;
    default:
        return squareRoot(a);
    }
}

TEST(SoftExt, RoundsUnderflowsAndOverflowsAsTheX87) {
    const Operation rows[] = {
        {"1 / 3 rounds down",
         '/',
         {0x8000000000000000u, 0x3FFF},
         {0xC000000000000000u, 0x4000},
         {0xAAAAAAAAAAAAAAABu, 0x3FFD}},
        {"1 + (1 - 2^-64) ties to even",
         '+',
         {0x8000000000000000u, 0x3FFF},
         {0xFFFFFFFFFFFFFFFFu, 0x3FFE},
         {0x8000000000000000u, 0x4000}},
        {"(2 - 2^-63) squared",
         '*',
         {0xFFFFFFFFFFFFFFFFu, 0x3FFF},
         {0xFFFFFFFFFFFFFFFFu, 0x3FFF},
         {0xFFFFFFFFFFFFFFFEu, 0x4000}},
        {"smallest subnormal / 2 ties to 0", '/', {1, 0}, {0x8000000000000000u, 0x4000}, {0, 0}},
        {"3 subnormal units / 2 ties to even", '/', {3, 0}, {0x8000000000000000u, 0x4000}, {2, 0}},
        {"smallest normal * 0.75 rounds into the subnormals",
         '*',
         {0x8000000000000000u, 0x0001},
         {0xC000000000000000u, 0x3FFE},
         {0x6000000000000000u, 0}},
        {"smallest normal - smallest subnormal",
         '-',
         {0x8000000000000000u, 0x0001},
         {1, 0},
         {0x7FFFFFFFFFFFFFFFu, 0}},
        {"subnormal * subnormal underflows to 0", '*', {1, 0}, {1, 0}, {0, 0}},
        {"largest * 2 overflows",
         '*',
         {0xFFFFFFFFFFFFFFFFu, 0x7FFE},
         {0x8000000000000000u, 0x4000},
         {0x8000000000000000u, 0x7FFF}},
        {"largest + half a unit ties up to infinity",
         '+',
         {0xFFFFFFFFFFFFFFFFu, 0x7FFE},
         {0x8000000000000000u, 0x7FBE},
         {0x8000000000000000u, 0x7FFF}},
        {"largest + a quarter unit stays",
         '+',
         {0xFFFFFFFFFFFFFFFFu, 0x7FFE},
         {0x8000000000000000u, 0x7FBD},
         {0xFFFFFFFFFFFFFFFFu, 0x7FFE}},
        {"x - x is +0", '-', {0xC90FDAA22168C235u, 0x4000}, {0xC90FDAA22168C235u, 0x4000}, {0, 0}},
        {"-0 + -0 is -0", '+', {0, 0x8000}, {0, 0x8000}, {0, 0x8000}},
        {"1 / -0 is -inf", '/', {0x8000000000000000u, 0x3FFF}, {0, 0x8000}, {0x8000000000000000u, 0xFFFF}},
        {"inf - inf is the default NaN",
         '-',
         {0x8000000000000000u, 0x7FFF},
         {0x8000000000000000u, 0x7FFF},
         {0xC000000000000000u, 0xFFFF}},
        {"0 / 0 is the default NaN", '/', {0, 0}, {0, 0}, {0xC000000000000000u, 0xFFFF}},
        {"a signalling NaN comes out quiet",
         '*',
         {0xA000000000000000u, 0x7FFF},
         {0x8000000000000000u, 0x3FFF},
         {0xE000000000000000u, 0x7FFF}},
        {"an unnormal is an invalid operand",
         '+',
         {0x4000000000000000u, 0x3FFF},
         {0x8000000000000000u, 0x3FFF},
         {0xC000000000000000u, 0xFFFF}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(apply(row.op, SoftExt::fromBits(row.a), SoftExt::fromBits(row.b)).bits(), row.result)
            << row.name;
}

TEST(SoftExt, ConvertsAndComparesAsTheX87) {
    EXPECT_EQ(SoftExt::sqrt(SoftExt(2)).bits(), (ExtBits{0xB504F333F9DE6484u, 0x3FFF}));
    EXPECT_EQ(SoftExt::sqrt(SoftExt(-0.0)).bits(), (ExtBits{0, 0x8000}));
    EXPECT_TRUE(SoftExt::sqrt(SoftExt(-1)).isNaN());

    // To double: ties go to the even neighbour; past the double range is infinity.
    EXPECT_EQ(static_cast<double>(SoftExt::fromBits({0x8000000000000400u, 0x3FFF})), 1.0);
    EXPECT_EQ(static_cast<double>(SoftExt::fromBits({0x8000000000000C00u, 0x3FFF})), 1.0 + 0x1p-51);
    EXPECT_EQ(static_cast<double>(SoftExt::fromBits({0xFFFFFFFFFFFFFFFFu, 0x43FE})),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(static_cast<double>(SoftExt::fromBits({0x8000000000000000u, 0x3FFF - 1074})), 0x1p-1074);
    EXPECT_EQ(SoftExt(0.1).bits(), (ExtBits{0xCCCCCCCCCCCCD000u, 0x3FFB}));

    // Whole numbers: exact in, truncated or rounded out, the integer indefinite when out of range.
    EXPECT_EQ(static_cast<std::int64_t>(SoftExt(std::numeric_limits<std::int64_t>::min())),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(static_cast<std::int64_t>(SoftExt(-2.5)), -2);
    EXPECT_EQ(SoftExt::toInt64(SoftExt(-2.5), true), -2);
    EXPECT_EQ(SoftExt::toInt64(SoftExt(3.5), true), 4);
    EXPECT_EQ(SoftExt::toInt32(SoftExt(2147483648.0), false), std::numeric_limits<std::int32_t>::min());

    const SoftExt nan = SoftExt(0) / SoftExt(0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < SoftExt(1) || nan >= SoftExt(1));
    EXPECT_TRUE(SoftExt(-0.0) == SoftExt(0));
    EXPECT_TRUE(SoftExt(-1) < SoftExt(-0.5) && SoftExt(1e-300) > SoftExt(0));
}

TEST(SoftExt, ScalesByPowersOfTwo) {
    EXPECT_EQ(SoftExt::scaleBy(SoftExt(3), -2).bits(), SoftExt(0.75).bits());
    EXPECT_EQ(SoftExt::scaleBy(SoftExt(1), -16445).bits(), (ExtBits{1, 0}));
    EXPECT_EQ(SoftExt::scaleBy(SoftExt(1), -16446).bits(), (ExtBits{0, 0})); // half the least: ties to 0
    EXPECT_EQ(SoftExt::scaleBy(SoftExt(1.5), -16446).bits(), (ExtBits{1, 0}));
    EXPECT_TRUE(SoftExt::scaleBy(SoftExt(1), 16384).isInf());
    EXPECT_EQ(SoftExt::exponentOf(SoftExt::fromBits({1, 0})), -16445);
    EXPECT_EQ(SoftExt::exponentOf(SoftExt(0.75)), -1);
    EXPECT_EQ(SoftExt::exponentOf(SoftExt(0)), std::numeric_limits<int>::min());
}

// Each rounding path by a named case, and decimal texts whose nearest value turns on bits far below
// the rounding word, against results computed exactly (rational arithmetic in
// make_rounding_cases.py, rounded once). Where there is an x87, each case is also checked against
// the hardware and glibc's exact strtold: the reference and the machine must agree.
struct RoundingCase {
    const char* name;
    char op; // + - * / or r for the square root of a
    ExtBits a, b, result;
};

struct ConversionCase {
    const char* name;
    int bits; // 32 or 64
    bool nearest;
    ExtBits operand;
    std::int64_t result;
};

#include "tests/engine/ext80/rounding_cases.inc"

// Ties to even, the sticky bit, square-root remainders and gradual underflow, one operation each.
TEST(ExtRounding, EachPathRoundsAsTheExactResultDoes) {
    for (const RoundingCase& c : RoundingCases) {
        const SoftExt got = apply(c.op, SoftExt::fromBits(c.a), SoftExt::fromBits(c.b));
        EXPECT_EQ(got.bits(), c.result) << c.name;
#if defined(MEANDIFF_HAS_X87)
        EXPECT_EQ(bitsOf(apply(c.op, x87FromBits(c.a), x87FromBits(c.b))), c.result) << c.name << " (x87)";
#endif
    }
}

// The int32 and int64 limits, truncated and to nearest: out of range gives the integer indefinite.
TEST(ExtRounding, WholeNumberConversionsKeepToTheirLimits) {
    for (const ConversionCase& c : ConversionCases) {
        const SoftExt v = SoftExt::fromBits(c.operand);
        const std::int64_t got =
            c.bits == 64 ? SoftExt::toInt64(v, c.nearest) : SoftExt::toInt32(v, c.nearest);
        EXPECT_EQ(got, c.result) << c.name;
#if defined(MEANDIFF_HAS_X87)
        const long double x = x87FromBits(c.operand);
        const std::int64_t hw = c.bits == 64 ? x87::toInt64(x, c.nearest) : x87::toInt32(x, c.nearest);
        EXPECT_EQ(hw, c.result) << c.name << " (x87)";
#endif
    }
}

} // namespace
} // namespace meandiff::fp
