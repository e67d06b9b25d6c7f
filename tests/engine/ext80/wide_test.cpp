// The 128-bit primitives against the compiler's own unsigned __int128 arithmetic, a separate
// implementation: the long division in 32-bit digits, the products of 32-bit digits and the shifts
// written on words (the soft build's and WebAssembly's way), and the hardware's division, products
// and shifts elsewhere; the division by a whole number of 32 bits through its reciprocal everywhere.
#include "engine/ext80/wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace meandiff::fp::wide {
namespace {

struct Division {
    const char* name;
    U128 dividend;
    std::uint64_t divisor;
};

void expectDivision(U128 dividend, std::uint64_t divisor, const char* name) {
    std::uint64_t remainder = 0;
    const std::uint64_t q = divide128by64(dividend, divisor, remainder);
    EXPECT_EQ(q, static_cast<std::uint64_t>(dividend / divisor)) << name;
    EXPECT_EQ(remainder, static_cast<std::uint64_t>(dividend % divisor)) << name;
}

TEST(Wide, DividesAsTheCompilersOwnDivisionDoes) {
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    const Division rows[] = {
        {"the largest quotient", join(Ones - 1, Ones), Ones},
        {"a divisor just above 2^63", join(0x7FFFFFFF00000000u, 0), 0x8000000000000001u},
        {"a divisor with its top bit clear", join(12345, 678910), 0x0000000100000001u},
        {"a divisor of one", join(0, 0xDEADBEEFu), 1},
        {"a small whole number as our type holds it (k << 32)", join(0x4000000000000000u, 0), 7ull << 61},
        {"a divisor of 32 bits, shifted up", join(0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFFu), 0xFFFFFFFF00000000u},
        {"a divisor of 32 bits in place", join(0xFFFFFFFEu, 0x123456789ABCDEFu), 0xFFFFFFFFu},
        {"the dividend's low word alone", join(0, 0xFFFFFFFFFFFFFFFFu), 0xFFFFFFFF00000000u},
        {"exact: 3 * (2^64 - 1)", join(2, Ones - 2), Ones},
    };
    for (const Division& row : rows)
        expectDivision(row.dividend, row.divisor, row.name);

    // Random divisors of every shape, and dividends whose upper word is below them.
    std::mt19937_64 random(3);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t divisor = random() >> (random() % 64);
        if (random() % 4 == 0)
            divisor &= ~std::uint64_t{0xFFFFFFFFu}; // a small whole number as our type holds it
        if (divisor == 0)
            divisor = 1;
        const U128 dividend = join(random() % divisor, random());
        expectDivision(dividend, divisor, "random");
        if (HasFailure())
            break;
    }
}

// Division by a whole number of 32 bits through its reciprocal, as our type divides by the sums'
// counters where the primitives go by words (and tested everywhere), against the compiler's own
// division: the divisors at both ends of [2^31, 2^32) and random ones, with dividends whose estimate
// falls one short, is exact, or carries into a 65th bit.
TEST(Wide, DividesByAWholeNumberThroughItsReciprocal) {
    const auto check = [](std::uint64_t n, int shift, std::uint64_t d) {
        const U128 dividend = U128{n} << shift;
        std::uint64_t remainder = 0;
        const std::uint64_t q = divideByReciprocal(n, shift, d, reciprocal32(d), remainder);
        ASSERT_TRUE(U128{q} == dividend / d) << n << " << " << shift << " / " << d;
        ASSERT_EQ(remainder, static_cast<std::uint64_t>(dividend % d)) << n << " << " << shift << " / " << d;
    };
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    for (const std::uint64_t d : {0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xC0000000u}) {
        EXPECT_TRUE(U128{reciprocal32(d)} + (U128{1} << 64) == (U128{Ones} << 32 | 0xFFFFFFFFu) / d) << d;
        // n * 2^32 / d for n just below d * 2^32 (the largest quotients), and n * 2^31 / d for n up
        // to 2^64 - 1.
        for (const std::uint64_t n : {(d << 32) - 1, (d << 32) - d, (d - 1) << 32, std::uint64_t{1} << 63}) {
            if (n < d << 32)
                check(n, 32, d);
        }
        for (const std::uint64_t n : {Ones, Ones - 1, d << 32, (d << 32) - 1, std::uint64_t{1} << 63})
            check(n, 31, d);
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t d = (random() >> 33) | 0x80000000u;
        const std::uint64_t n = random() | (std::uint64_t{1} << 63);
        EXPECT_TRUE(U128{reciprocal32(d)} + (U128{1} << 64) == (U128{Ones} << 32 | 0xFFFFFFFFu) / d) << d;
        check(n, n < d << 32 ? 32 : 31, d);
        if (HasFailure())
            break;
    }
}

TEST(Wide, ShiftsAsTheCompilersOwnShiftsDo) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 100000; ++i) {
        const U128 v = join(random() >> (random() % 64), random());
        const int count = static_cast<int>(random() % 128);
        ASSERT_TRUE(shiftLeft(v, count) == v << count) << count;
        const U128 lost = count == 0 ? 0 : v & ((U128{1} << count) - 1);
        ASSERT_TRUE(shiftRightJam(v, count) == ((v >> count) | (lost != 0 ? 1 : 0))) << count;
    }
    EXPECT_TRUE(shiftRightJam(join(1, 0), 128) == 1);
    EXPECT_TRUE(shiftRightJam(0, 200) == 0);
    EXPECT_TRUE(shiftRightJam(join(0x8000000000000000u, 0), 64) == 0x8000000000000000u);
    EXPECT_TRUE(shiftRightJam(join(0x8000000000000000u, 1), 64) == 0x8000000000000001u);
}

TEST(Wide, MultipliesAndFindsTheTopBit) {
    std::mt19937_64 random(11);
    // The 64-bit product (in 32-bit digits where the primitives go by words) and the product by a
    // whole number below 2^32 as our type holds it, against the compiler's own 128-bit product.
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    for (const std::uint64_t a :
         {Ones, std::uint64_t{1} << 63, Ones << 32, std::uint64_t{0xFFFFFFFFu}, std::uint64_t{0}}) {
        for (const std::uint64_t w :
             {std::uint64_t{0xFFFFFFFFu}, std::uint64_t{1}, std::uint64_t{0x80000000u}}) {
            EXPECT_TRUE(multiply64(a, w << 32) == (U128{a} * (w << 32))) << a << " " << w;
            EXPECT_TRUE(multiplyShifted32(a, w) == (U128{a} * w << 32)) << a << " " << w;
        }
    }
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random(), b = random() >> (random() % 64), w = random() >> 32;
        ASSERT_TRUE(multiply64(a, b) == U128{a} * b) << a << " " << b;
        ASSERT_TRUE(multiplyShifted32(a, w) == (U128{a} * w << 32)) << a << " " << w;
    }
    for (int i = 0; i < 100000; ++i) {
        const U128 a = join(random(), random()), b = join(random(), random());
        const U256 p = multiply(a, b);
        ASSERT_TRUE(p.low == a * b);
        // The upper half against schoolbook long multiplication by 64-bit digits with 128-bit sums.
        const U128 cross = multiply64(low(a), high(b)) + (multiply64(low(a), low(b)) >> 64);
        const U128 cross2 = multiply64(high(a), low(b)) + low(cross);
        ASSERT_TRUE(p.high == multiply64(high(a), high(b)) + high(cross) + high(cross2));
    }
    EXPECT_EQ(countLeadingZeros(0), 128);
    EXPECT_EQ(countLeadingZeros(1), 127);
    EXPECT_EQ(countLeadingZeros(join(1, 0)), 63);
}

// The rounding word of a remainder r of a division by d: zero, below half, exactly half or above
// half a unit, as 2r compares with d; an odd divisor has no remainder of exactly half.
TEST(Wide, RoundingWordTellsWhereTheRemainderLies) {
    constexpr std::uint64_t Top = std::uint64_t{1} << 63, Ones = ~std::uint64_t{0};
    const struct {
        std::uint64_t r, d, word;
    } rows[] = {
        {0, 1, 0},
        {1, 2, HalfUnit},
        {0, 10, 0},
        {1, 10, BelowHalf},
        {4, 10, BelowHalf},
        {5, 10, HalfUnit},
        {6, 10, AboveHalf},
        {9, 10, AboveHalf},
        {5, 11, BelowHalf},
        {6, 11, AboveHalf},
        {Top / 2 - 1, Top, BelowHalf},
        {Top / 2, Top, HalfUnit},
        {Top / 2 + 1, Top, AboveHalf},
        {Top - 1, Ones - 1, HalfUnit},
        {Top - 1, Ones, BelowHalf}, // 2^64 - 1 is odd: no exact half
        {Top, Ones, AboveHalf},
        {Ones - 1, Ones, AboveHalf},
        {std::uint64_t{1} << 30, std::uint64_t{1} << 31, HalfUnit}, // the reciprocal path's divisors
        {(std::uint64_t{1} << 31) - 1, 0xFFFFFFFFu, BelowHalf},
        {std::uint64_t{1} << 31, 0xFFFFFFFFu, AboveHalf},
    };
    for (const auto& row : rows)
        EXPECT_EQ(roundingWord(row.r, row.d), row.word) << row.r << " of " << row.d;
}

// Rounding kept + rest / 2^64 to nearest, ties to even, from the rounding word; and together with
// roundingWord, the quotient q + r/d rounded as the exact rule says: up when 2r > d, or 2r = d with q
// odd. Every remainder of every divisor up to 64, for quotients of both parities.
TEST(Wide, RoundsToNearestWithTiesToEven) {
    const struct {
        std::uint64_t kept, rest;
        bool up;
    } rows[] = {
        {2, 0, false},
        {3, 0, false},
        {2, BelowHalf, false},
        {3, BelowHalf, false},
        {2, HalfUnit - 1, false},
        {3, HalfUnit - 1, false},
        {2, HalfUnit, false},
        {3, HalfUnit, true},
        {2, HalfUnit + 1, true},
        {3, HalfUnit + 1, true},
        {2, AboveHalf, true},
        {3, AboveHalf, true},
        {0, ~std::uint64_t{0}, true},
        {~std::uint64_t{0}, HalfUnit, true},
        {~std::uint64_t{0} - 1, HalfUnit, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(roundsUp(row.kept, row.rest), row.up) << row.kept << " + " << row.rest << " / 2^64";
    for (std::uint64_t d = 1; d <= 64; ++d)
        for (std::uint64_t r = 0; r < d; ++r)
            for (const std::uint64_t q : {std::uint64_t{4}, std::uint64_t{5}})
                ASSERT_EQ(roundsUp(q, roundingWord(r, d)), 2 * r > d || (2 * r == d && q % 2 == 1))
                    << q << " + " << r << "/" << d;
}

} // namespace
} // namespace meandiff::fp::wide
