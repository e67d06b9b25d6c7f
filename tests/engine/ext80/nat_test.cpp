// The natural number of the decimal conversions and the accurate exp, ln and atan: division
// (where the long division's estimate and its rare correction hide) against quotients and
// remainders computed with Python's integers, and every operation against the identities that tie
// them together on random numbers of up to six words.
#include "engine/ext80/nat.h"

#include <gtest/gtest.h>

#include <cstdint>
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
