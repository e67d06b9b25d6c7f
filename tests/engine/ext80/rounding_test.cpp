// Each rounding path of the extended format by a named case, and decimal texts whose nearest value
// turns on bits far below the rounding word, against results computed exactly (rational arithmetic
// in make_rounding_cases.py, rounded once). Where there is an x87, each case is also checked
// against the hardware and glibc's exact strtold: the reference and the machine must agree.
#include "engine/ext80/decimal.h"
#include "engine/ext80/ext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#if defined(MEANDIFF_HAS_X87)
#include "tests/engine/ext80/x87reference.h"
#endif

namespace meandiff::fp {
namespace {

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

struct DecimalCase {
    const char* name;
    const char* digits;
    std::int64_t exponent;
    ExtBits result;
};

#include "tests/engine/ext80/rounding_cases.inc"

std::string show(ExtBits b) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04X:%016llX", b.signExponent,
                  static_cast<unsigned long long>(b.significand));
    return buf;
}

SoftExt soft(char op, SoftExt a, SoftExt b) {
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
        return SoftExt::sqrt(a);
    }
}

#if defined(MEANDIFF_HAS_X87)
long double hardware(char op, long double a, long double b) {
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
        return x87::squareRoot(a);
    }
}
#endif

// Ties to even, the sticky bit, square-root remainders and gradual underflow, one operation each.
TEST(ExtRounding, EachPathRoundsAsTheExactResultDoes) {
    for (const RoundingCase& c : RoundingCases) {
        const SoftExt got = soft(c.op, SoftExt::fromBits(c.a), SoftExt::fromBits(c.b));
        EXPECT_EQ(show(got.bits()), show(c.result)) << c.name;
#if defined(MEANDIFF_HAS_X87)
        EXPECT_EQ(show(bitsOf(hardware(c.op, x87FromBits(c.a), x87FromBits(c.b)))), show(c.result))
            << c.name << " (x87)";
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

// Long whole numbers whose rounding hangs on a bit hundreds of bits below the rounding word, and
// short decimals whose power of five no longer fits 64 bits (from 10^-28 and 10^28 on).
TEST(DecimalReading, RoundsOnceFromTheExactValue) {
    for (const DecimalCase& c : DecimalCases) {
        for (const bool negative : {false, true}) {
            ExtBits want = c.result;
            if (negative)
                want.signExponent |= 0x8000;
            EXPECT_EQ(show(decimalToExt(negative, c.digits, c.exponent).bits()), show(want))
                << c.name << (negative ? " (negative)" : "");
        }
#if defined(MEANDIFF_HAS_X87)
        const std::string text = std::string(c.digits) + "e" + std::to_string(c.exponent);
        EXPECT_EQ(show(bitsOf(std::strtold(text.c_str(), nullptr))), show(c.result))
            << c.name << " (strtold)";
#endif
    }
}

} // namespace
} // namespace meandiff::fp
