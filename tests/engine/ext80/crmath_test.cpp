#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcases.h"
#include "engine/ext80/crmath/crmathcore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

// The correctly rounded exp, ln and atan on their own, without MPFR: the special arguments, the
// table of hard and edge cases (their results come from MPFR), and the fast evaluations against
// the accurate ones, two separate computations that must agree bit for bit. The comparison with
// MPFR over millions of arguments is crmath_mpfr_test.cpp.
namespace meandiff::fp {
namespace {

using crmath::u64;

using crmathcases::hex;
using crmathcases::significand;

using Function = Ext (*)(Ext);

Function byName(const char* name) {
    return std::strcmp(name, "exp") == 0 ? crExp : std::strcmp(name, "ln") == 0 ? crLn : crAtan;
}

ExtBits apply(Function f, ExtBits x) { return bitsOf(f(fromBits(x))); }

constexpr u64 Top = u64{1} << 63;
constexpr ExtBits Zero{0, 0}, MinusZero{0, 0x8000}, One{Top, 0x3FFF}, MinusOne{Top, 0xBFFF};
constexpr ExtBits Infinity{Top, 0x7FFF}, MinusInfinity{Top, 0xFFFF};
constexpr ExtBits QuietNaN{0xC000000000000123ULL, 0x7FFF}, SignallingNaN{0x8000000000000123ULL, 0xFFFF};
constexpr ExtBits DefaultNaN{0xC000000000000000ULL, 0xFFFF};
constexpr ExtBits LeastSubnormal{1, 0}, Largest{~u64{0}, 0x7FFE};
constexpr ExtBits HalfPi{0xC90FDAA22168C235ULL, 0x3FFF}; // pi/2 rounded: ...C234 C4C6...

TEST(CorrectlyRounded, SpecialArgumentsGiveTheirExactResults) {
    struct Row {
        const char* what;
        Function f;
        ExtBits x, expected;
    };
    const Row rows[] = {
        {"e^+0", crExp, Zero, One},
        {"e^-0", crExp, MinusZero, One},
        {"e^+inf", crExp, Infinity, Infinity},
        {"e^-inf", crExp, MinusInfinity, Zero},
        {"e^NaN keeps the NaN", crExp, QuietNaN, QuietNaN},
        {"e^signalling NaN gives it quiet", crExp, SignallingNaN, {0xC000000000000123ULL, 0xFFFF}},
        {"e^least subnormal", crExp, LeastSubnormal, One},
        {"e^2^-66", crExp, {Top, 0x3FFF - 66}, One},
        {"e^-2^-66", crExp, {Top, 0xBFFF - 66}, One},
        {"e^largest overflows", crExp, Largest, Infinity},
        {"e^-largest underflows to +0", crExp, {~u64{0}, 0xFFFE}, Zero},
        {"e^16384", crExp, {Top, 0x3FFF + 14}, Infinity},
        {"e^-16384", crExp, {Top, 0xBFFF + 14}, Zero},
        {"ln 1", crLn, One, Zero},
        {"ln +0", crLn, Zero, MinusInfinity},
        {"ln -0", crLn, MinusZero, MinusInfinity},
        {"ln -1", crLn, MinusOne, DefaultNaN},
        {"ln -least subnormal", crLn, {1, 0x8000}, DefaultNaN},
        {"ln +inf", crLn, Infinity, Infinity},
        {"ln -inf", crLn, MinusInfinity, DefaultNaN},
        {"ln NaN keeps the NaN", crLn, QuietNaN, QuietNaN},
        {"atan +0", crAtan, Zero, Zero},
        {"atan -0", crAtan, MinusZero, MinusZero},
        {"atan least subnormal", crAtan, LeastSubnormal, LeastSubnormal},
        {"atan below 2^-32 gives x", crAtan, {~u64{0}, 0xBFFF - 33}, {~u64{0}, 0xBFFF - 33}},
        {"atan +inf", crAtan, Infinity, HalfPi},
        {"atan -inf", crAtan, MinusInfinity, {HalfPi.significand, 0xBFFF}},
        {"atan 2^65", crAtan, {Top, 0x3FFF + 65}, HalfPi},
        {"atan largest", crAtan, Largest, HalfPi},
        {"atan NaN keeps the NaN", crAtan, QuietNaN, QuietNaN},
        // Encodings the x87 rejects as operands: an unnormal (exponent without the integer bit), a
        // pseudo-infinity and a pseudo-NaN.
        {"e^unnormal", crExp, {0x4000000000000000ULL, 0x3FFF}, DefaultNaN},
        {"ln unnormal", crLn, {0x4000000000000000ULL, 0x3FFF}, DefaultNaN},
        {"atan unnormal", crAtan, {0x4000000000000000ULL, 0x3FFF}, DefaultNaN},
        {"e^pseudo-infinity", crExp, {0, 0x7FFF}, DefaultNaN},
        {"ln pseudo-NaN", crLn, {0x4000000000000001ULL, 0x7FFF}, DefaultNaN},
        // A pseudo-denormal (field 0, integer bit set) is read as the x87 reads it: 2^-16382.
        {"ln pseudo-denormal", crLn, {Top, 0}, apply(crLn, {Top, 1})},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hex(apply(row.f, row.x)), hex(row.expected)) << row.what;
}

TEST(CorrectlyRounded, HardAndEdgeCasesGiveTheNearestValue) {
    for (const auto& c : crmathcases::HardCases)
        EXPECT_EQ(hex(apply(byName(c.function), c.argument)), hex(c.expected))
            << c.function << " " << hex(c.argument) << ": " << c.note;
}

// Every argument that reaches the fast evaluation: where that decides, the accurate one (plain
// series in multi-word arithmetic, sharing nothing with it but the final packing) must agree.
TEST(CorrectlyRounded, FastAndAccurateEvaluationsAgree) {
    std::mt19937_64 random(2024);
    int undecided = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool negative = random() % 2 != 0;
        const crmath::Normal e{significand(random),
                               static_cast<long>(random() % 79) - 65}; // |x| in [2^-65, 2^14)
        if (const auto fast = crmath::expFast(negative, e))
            EXPECT_EQ(hex(*fast), hex(crmath::expAccurate(negative, e)))
                << "exp " << negative << " " << e.significand << " " << e.exponent;
        else
            ++undecided;

        const crmath::Normal l{significand(random), random() % 2
                                                        ? static_cast<long>(random() % 3) - 1
                                                        : static_cast<long>(random() % 32765) - 16382};
        if (!(l.exponent == 0 && l.significand == Top)) {
            if (const auto fast = crmath::lnFast(l))
                EXPECT_EQ(hex(*fast), hex(crmath::lnAccurate(l)))
                    << "ln " << l.significand << " " << l.exponent;
            else
                ++undecided;
        }

        const crmath::Normal a{significand(random), static_cast<long>(random() % 97) - 32}; // [2^-32, 2^65)
        if (const auto fast = crmath::atanFast(negative, a))
            EXPECT_EQ(hex(*fast), hex(crmath::atanAccurate(negative, a)))
                << "atan " << negative << " " << a.significand << " " << a.exponent;
        else
            ++undecided;
    }
    EXPECT_LT(undecided, 3); // about one in 2^50: none expected here
}

} // namespace
} // namespace meandiff::fp
