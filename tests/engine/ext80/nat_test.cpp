// The natural number of the decimal conversions and the accurate exp, ln and atan: division
// (where the long division's estimate and its rare correction hide) against quotients and
// remainders computed with Python's integers, and every operation against the identities that tie
// them together on random numbers of up to six words.
#include "engine/ext80/nat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

namespace meandiff::fp {
namespace {

struct Division {
    const char* name;
    const char* a; // decimal
    const char* d;
    const char* quotient;
    const char* remainder;
};

TEST(Nat, DividesAsExactIntegersDo) {
    // From Python: a // d and a % d. The first three were found by running the same long division
    // in Python on numbers made of the patterns 0, 1, 2^63 +- 1 and all ones, keeping those where the
    // estimated quotient word is one too large and the divisor must be added back.
    const Division rows[] = {
        {"the estimate one too large: add the divisor back",
         "57896044618658097711785492504343953926464851149359812787997104700240680714241",
         "6277101735386680763835789423207666416093132072427179737089", "9223372036854775807",
         "6277101735386680763750718831477431800218065048532382908418"},
        {"add back, three-word divisor",
         "2135987035920910082337125661550894016894057580720002156402324510201003276968926042253090120269824",
         "3138550867693340381917894711603833208060401094268872032255",
         "680564733841876926908302470789826871295", "850705917302346158612319658395146649599"},
        {"add back, a two-word quotient",
         "2135987035920910082279229616932235919169717884744884840948358221388688600580483584083747818962945",
         "3138550867693340382088035895064302439792088397984756137983",
         "680564733841876926852962238568698216447", "1871553018065161548974773364579886956544"},
        {"a one-word divisor: 10^40 / 7", "10000000000000000000000000000000000000000", "7",
         "1428571428571428571428571428571428571428", "4"},
        {"a one-word quotient from a three-word divisor",
         "1797010299914431210413179829509605039731475627537851118746",
         "30432527221704537086371993251530170531786747066637049", "59049", "12345"},
        {"exact: 5^200 3^50 / 5^200",
         "446749014535216852702550839268743627616120405592129777583660595933163748002630304469220013981339892"
         "36691149115741534628165089471085735794986248947679996490478515625",
         "622301527786114170714406405378012424059025216872116713310111661478969883403538344118394482312571361"
         "69569665895551224821247160434722900390625",
         "717897987691852588770249", "0"},
        {"the dividend below the divisor", "1361129467683753853853498429727072845824",
         "1361129467683753853853498429727072845825", "0", "1361129467683753853853498429727072845824"},
        {"a divisor of all ones",
         "2135987035920910082395021706169552114596427420621266089183205818399012059364538194578498052423679",
         "340282366920938463463374607431768211455",
         "6277101735386680763835789423207666416102355444464034512895",
         "340282366920938463463374607431768211454"},
    };
    for (const Division& row : rows) {
        Nat remainder;
        const Nat q = Nat::divide(Nat::fromDecimal(row.a), Nat::fromDecimal(row.d), remainder);
        EXPECT_TRUE(q == Nat::fromDecimal(row.quotient)) << row.name;
        EXPECT_TRUE(remainder == Nat::fromDecimal(row.remainder)) << row.name;
    }
}

// A number from its 64-bit words, the most significant first.
Nat fromWords(std::initializer_list<std::uint64_t> words) {
    Nat n;
    for (const std::uint64_t w : words)
        n = (n << 64) + Nat(w);
    return n;
}

// Divisions whose estimated quotient word is one too large even after the test against the
// divisor's second word, so that the long division subtracts, goes below zero and adds the divisor
// back. With b = 2^64, take d = 2^63 b^(n-1) + 1 (n >= 3 words: the second word, 0, cannot mend the
// estimate) and a = (2^63 - 1) b^n + 2^63 b^(n-1). The estimate from the top two words of a over the
// top word of d is ((2^63 - 1) b + 2^63) / 2^63 = b - 1, with nothing left over, and (b - 1) * 0
// exceeds nothing, so it stands; but a - (b - 1) d = -b^n + 2^64 b^(n-1) - b + 1 = 1 - b < 0. The true
// word is b - 2, and the remainder a - (b - 2) d = 2^63 b^(n-1) - b + 2. Shifting d and a right by s
// bits changes none of this (the division shifts them back first); words below a's change only the
// later quotient words, after the add-back has carried into the partial dividend they start from.
// (A coverage run counts one add-back for each row.)
TEST(Nat, AddsTheDivisorBackWhenTheEstimateIsOneTooLarge) {
    constexpr std::uint64_t Top = std::uint64_t{1} << 63, Ones = ~std::uint64_t{0};
    const struct {
        const char* name;
        Nat a, d;
    } rows[] = {
        {"three-word divisor", fromWords({Top - 1, Top, 0, 0}), fromWords({Top, 0, 1})},
        {"four-word divisor", fromWords({Top - 1, Top, 0, 0, 0}), fromWords({Top, 0, 0, 1})},
        {"normalised by one bit", fromWords({Top - 1, Top, 0, 0}) >> 1, fromWords({Top, 0, 2}) >> 1},
        {"normalised by 63 bits", fromWords({Top - 1, Top, 0, 0}) >> 63, fromWords({Top, 0, Top}) >> 63},
        {"then two more quotient words", fromWords({Top - 1, Top, 0, 0, 0x0123456789ABCDEF, Ones}),
         fromWords({Top, 0, 1})},
    };
    for (const auto& row : rows) {
        Nat r;
        const Nat q = Nat::divide(row.a, row.d, r);
        EXPECT_TRUE(q * row.d + r == row.a) << row.name;
        EXPECT_TRUE(r < row.d) << row.name;
    }
    // The quotient word itself, b - 2, and the remainder above, where the division ends with it.
    Nat r;
    EXPECT_TRUE(Nat::divide(rows[0].a, rows[0].d, r) == Nat(Ones - 1));
    EXPECT_TRUE(r == fromWords({Top - 1, Ones, 2})); // 2^63 b^2 - b + 2
}

// A number of 1 to `words` random words, with runs of zeros and ones where carries and borrows hide.
Nat randomNat(std::mt19937_64& random, int words) {
    Nat n;
    for (int i = 1 + static_cast<int>(random() % static_cast<unsigned>(words)); i > 0; --i) {
        const std::uint64_t pattern[] = {0, ~std::uint64_t{0}, std::uint64_t{1} << 63, random()};
        n = (n << 64) + Nat(pattern[random() % 4]);
    }
    return n;
}

TEST(Nat, OperationsAgreeWithEachOther) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const Nat a = randomNat(random, 6);
        const Nat d = randomNat(random, 4) + Nat(1);
        Nat r;
        const Nat q = Nat::divide(a, d, r);
        ASSERT_TRUE(r < d) << i;
        ASSERT_TRUE(q * d + r == a) << i;
        ASSERT_TRUE(a + d - d == a) << i;
        const auto shift = static_cast<std::int64_t>(random() % 200);
        ASSERT_TRUE((a << shift) >> shift == a) << i;
        ASSERT_TRUE(a >> shift == a / Nat::power2(shift)) << i;
        ASSERT_TRUE((a >> shift << shift) + a.lowBits(shift) == a) << i;
        ASSERT_EQ(a.anyBitsBelow(shift), !a.lowBits(shift).isZero()) << i;
        ASSERT_EQ(a.bitsAt(shift), (a >> shift).low64()) << i;
    }
}

TEST(Nat, ReadsDecimalsAndPowersOfFive) {
    Nat tenTo40(1);
    tenTo40.mulPow5(40);
    EXPECT_TRUE(tenTo40 << 40 == Nat::fromDecimal("10000000000000000000000000000000000000000"));
    EXPECT_TRUE(Nat::fromDecimal("000123") == Nat(123));
    EXPECT_TRUE(Nat::fromDecimal("").isZero());
    EXPECT_EQ(Nat::fromDecimal("18446744073709551616").bitLength(), 65); // 2^64
    // Below bit 0 the bits read as zeros.
    const Nat n = Nat::fromDecimal("340282366920938463463374607431768211455"); // 2^128 - 1
    EXPECT_EQ(n.bitsAt(-8), ~std::uint64_t{0} << 8);
    EXPECT_EQ(n.bitsAt(-64), 0u);
    EXPECT_EQ(n.bitsAt(100), (std::uint64_t{1} << 28) - 1);
    EXPECT_FALSE(Nat(std::uint64_t{1} << 40).anyBitsBelow(40));
    EXPECT_TRUE(Nat(std::uint64_t{1} << 40).anyBitsBelow(41));
}

} // namespace
} // namespace meandiff::fp
