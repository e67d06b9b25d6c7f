// The step from one term of the sums to the next, c * x * r / k, against the three operations made
// one by one: our type's own * and / everywhere, and the x87's where there is one. The one pass
// holds for whole numbers c and k in [1, 2^32) and normal operands and results; every other
// operand must take the general way and give what the three operations give, sign and all.
#include "engine/ext80/ext.h"
#include "engine/ext80/softext.h"
#include "engine/ext80/termstep.h"
#include "tests/engine/ext80/extbitsprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace meandiff::fp {
namespace {

constexpr std::int64_t Two32 = std::int64_t{1} << 32;

struct Step {
    const char* name;
    std::int64_t c;
    SoftExt x, r;
    std::int64_t k;
};

// 1.5 * 2^e, exactly.
SoftExt threeHalves(int e) { return SoftExt::scaleBy(SoftExt(1.5), e); }

// Operands of the one pass and of the general way: signs of every operand, factors and divisors at
// and past 2^32 (where 32 bits of them would read as a small number), the smallest int64, zero, and
// results past the normal range.
const Step Steps[] = {
    {"the one pass", 7, 0.70710678118654757, 0.99999991, 8},
    {"negative term", 7, -0.70710678118654757, 0.99999991, 8},
    {"negative ratio", 7, 0.70710678118654757, -0.99999991, 8},
    {"both negative", 7, -0.70710678118654757, -0.99999991, 8},
    {"negative factor", -7, 0.70710678118654757, 0.99999991, 8},
    {"negative divisor", 7, 0.70710678118654757, 0.99999991, -8},
    {"factor and divisor negative", -7, 0.70710678118654757, 0.99999991, -8},
    {"everything negative", -3, -0.70710678118654757, -0.99999991, -5},
    {"factor -1, divisor -1", -1, 0.70710678118654757, 0.99999991, -1},
    {"the largest factor and divisor of the one pass", Two32 - 1, 0.70710678118654757, 0.99999991, Two32 - 1},
    {"factor 2^32", Two32, 0.70710678118654757, 0.99999991, 8},
    {"divisor 2^32", 7, 0.70710678118654757, 0.99999991, Two32},
    {"factor and divisor 2^32", Two32, 0.70710678118654757, 0.99999991, Two32},
    {"factor 2^32 + 7, whose low 32 bits are 7", Two32 + 7, 0.70710678118654757, 0.99999991, 9},
    {"divisor 2^32 + 8, whose low 32 bits are 8", 7, 0.70710678118654757, 0.99999991, Two32 + 8},
    {"divisor 1 - 2^32, whose low 32 bits are 1", 7, 0.70710678118654757, 0.99999991, 1 - Two32},
    {"factor and divisor 2^31 + 1", (Two32 >> 1) + 1, 0.70710678118654757, 0.99999991, (Two32 >> 1) + 1},
    {"the smallest int64", std::numeric_limits<std::int64_t>::min(), 0.70710678118654757, 0.99999991,
     std::numeric_limits<std::int64_t>::min()},
    {"factor 0", 0, 0.70710678118654757, 0.99999991, 8},
    {"divisor 0", 7, 0.70710678118654757, 0.99999991, 0},
    {"a result past the largest double, in range", Two32 - 1, 1e308, 1e10, 3},
    {"c * x past the largest extended value", Two32 - 1, threeHalves(16383), 0.75, 3},
    {"c * x * r past it", 2, threeHalves(16382), 1.5, 5},
    {"a quotient past it", 3, threeHalves(16383), 0.75, 1},
    // Each operation overflows on its own, whatever the later ones would bring back: an infinity.
    {"c * x past it, c * x * r back in range", Two32 - 1, threeHalves(16382), 0x1p-40, 1},
    {"c * x * r past it, the quotient back in range", 1, threeHalves(16382), 6, 64},
    {"a subnormal product", 1, threeHalves(-16382), 0.25, 3},
    {"a subnormal quotient", 1, threeHalves(-16382), 0.75, Two32 - 1},
    {"a subnormal product divided by 1", 3, threeHalves(-16382), 0.25, 1},
};

TEST(TermStep, GivesWhatTheThreeOperationsGive) {
    for (const Step& s : Steps) {
        const SoftExt x = s.x, r = s.r;
        // Made apart: c * x, then * r, then / k, each operation rounded as the type rounds it.
        const ExtBits expected = (SoftExt(s.c) * x * r / SoftExt(s.k)).bits();
        EXPECT_EQ(productQuotient(s.c, x, r, s.k).bits(), expected) << s.name;
        EXPECT_EQ(productQuotient(s.c, x, r, Divisor(s.k)).bits(), expected) << s.name << " (a Divisor)";
        EXPECT_EQ(Divisor(s.k).value(), s.k) << s.name;
        // The step in the engine's own type.
        EXPECT_EQ(bitsOf(nextTerm(s.c, fromBits(x.bits()), fromBits(r.bits()), Divisor(s.k))), expected)
            << s.name << " (Ext)";
#if defined(MEANDIFF_HAS_X87)
        volatile long double hardware = static_cast<long double>(s.c) * x87FromBits(x.bits());
        hardware = hardware * x87FromBits(r.bits());
        hardware = hardware / static_cast<long double>(s.k);
        EXPECT_EQ(bitsOf(static_cast<long double>(hardware)), expected) << s.name << " (x87)";
#endif
    }
}

} // namespace
} // namespace meandiff::fp
