// The exact conversions between decimal digits and the extended format (engine/ext80/decimal.h): the
// reading of typed numbers, and the 18 digits every number text is rounded from.
#include "engine/ext80/decimal.h"
#include "engine/ext80/ext.h"
#include "tests/engine/ext80/extbitsprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace meandiff::fp {
namespace {

struct DecimalCase {
    const char* name;
    const char* digits;
    std::int64_t exponent;
    ExtBits result;
};

#include "tests/engine/ext80/decimal_cases.inc"

// Decimal texts both ways, on values whose digits are known: a tie that only the whole expansion
// decides, the ends of the range, and 1/3.
TEST(DecimalConversion, ConvertsValuesWhoseDigitsAreKnown) {
    EXPECT_EQ(decimalToExt(false, "1", -1).bits(), (ExtBits{0xCCCCCCCCCCCCCCCDu, 0x3FFB}));
    // 2^64 + 1 lies halfway between 2^64 and 2^64 + 2: ties to even, down; one more digit far below
    // lifts it.
    EXPECT_EQ(decimalToExt(false, "18446744073709551617", 0).bits(), (ExtBits{0x8000000000000000u, 0x403F}));
    EXPECT_EQ(decimalToExt(false, "18446744073709551617" + std::string(3000, '0') + "1", -3001).bits(),
              (ExtBits{0x8000000000000001u, 0x403F}));
    EXPECT_TRUE(decimalToExt(false, "119", 4930).isInf());
    EXPECT_EQ(decimalToExt(false, "118973149535723176502", 4912).bits(),
              (ExtBits{0xFFFFFFFFFFFFFFFFu, 0x7FFE}));
    EXPECT_EQ(decimalToExt(true, "365", -4953).bits(), (ExtBits{1, 0x8000})); // the least subnormal
    EXPECT_EQ(decimalToExt(false, "18", -4952).bits(), (ExtBits{0, 0}));      // below half of it

    const Digits18 third = exactDigits18(SoftExt::fromBits({0xAAAAAAAAAAAAAAABu, 0x3FFD}).bits());
    EXPECT_EQ(std::string(third.digits.data(), 18), "333333333333333333");
    EXPECT_EQ(third.exponent, -1);
    const Digits18 least = exactDigits18({1, 0}); // 3.64519953188247460252...e-4951
    EXPECT_EQ(std::string(least.digits.data(), 18), "364519953188247460");
    EXPECT_EQ(least.exponent, -4951);
}

// The 18 digits on values whose decimal expansion ends in a 5 right after the 18th digit: an exact
// tie, which goes to the even 18th digit, and the same ties with something below the 5, which go up.
// Whole numbers below 2^64 and halves of them are exact in the format; the digits are the values'
// own, rounded by hand. The ties reach both ways of forming the digits: a product by a power of five
// (values below 10^18 and their halves) and a quotient (from 10^19 on).
TEST(DecimalConversion, EighteenDigitsTieToEven) {
    const struct {
        const char* name;
        SoftExt value;
        const char* digits;
        int exponent;
    } rows[] = {
        {"tie, even below", SoftExt(std::uint64_t{1000000000000000005}), "100000000000000000", 18},
        {"tie, odd below", SoftExt(std::uint64_t{1000000000000000015}), "100000000000000002", 18},
        {"tie, even 2", SoftExt(std::uint64_t{1000000000000000025}), "100000000000000002", 18},
        {"just above a tie", SoftExt(std::uint64_t{1000000000000000006}), "100000000000000001", 18},
        {"just below a tie", SoftExt(std::uint64_t{1000000000000000004}), "100000000000000000", 18},
        {"tie of twenty digits", SoftExt(std::uint64_t{10000000000000000050u}), "100000000000000000", 19},
        {"tie of twenty digits, odd", SoftExt(std::uint64_t{10000000000000000150u}), "100000000000000002",
         19},
        {"a tie and a 1 in the twentieth digit", SoftExt(std::uint64_t{10000000000000000051u}),
         "100000000000000001", 19},
        {"half a unit below the point: a tie",
         SoftExt::scaleBy(SoftExt(std::uint64_t{200000000000000001}), -1), "100000000000000000", 17},
        {"a tie, odd", SoftExt::scaleBy(SoftExt(std::uint64_t{200000000000000003}), -1), "100000000000000002",
         17},
        // 100000000000000000.5078125: 2^-7 below the 5, seven places down.
        {"a tie and 2^-7 more", SoftExt::scaleBy(SoftExt(std::uint64_t{12800000000000000065u}), -7),
         "100000000000000001", 17},
        // The carry of a tie rounding up runs through nines: 999999999999999999.5 becomes 10^18.
        {"a tie carried through nines", SoftExt::scaleBy(SoftExt(std::uint64_t{1999999999999999999}), -1),
         "100000000000000000", 18},
    };
    for (const auto& row : rows) {
        const Digits18 d = exactDigits18(row.value.bits());
        EXPECT_EQ(std::string(d.digits.data(), 18), row.digits) << row.name;
        EXPECT_EQ(d.exponent, row.exponent) << row.name;
    }
}

// Long whole numbers whose rounding hangs on a bit hundreds of bits below the rounding word, and
// short decimals whose power of five no longer fits 64 bits (from 10^-28 and 10^28 on).
TEST(DecimalReading, RoundsOnceFromTheExactValue) {
    for (const DecimalCase& c : DecimalCases) {
        for (const bool negative : {false, true}) {
            ExtBits want = c.result;
            if (negative)
                want.signExponent |= SignBit;
            EXPECT_EQ(decimalToExt(negative, c.digits, c.exponent).bits(), want)
                << c.name << (negative ? " (negative)" : "");
        }
#if defined(MEANDIFF_HAS_X87)
        const std::string text = std::string(c.digits) + "e" + std::to_string(c.exponent);
        EXPECT_EQ(bitsOf(std::strtold(text.c_str(), nullptr)), c.result) << c.name << " (strtold)";
#endif
    }
}

} // namespace
} // namespace meandiff::fp
