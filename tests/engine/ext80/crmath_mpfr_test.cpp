#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcases.h"
#include "engine/ext80/crmath/crmathcore.h"
#include "tests/tools/mpfrext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

// exp, ln and atan against MPFR's correctly rounded results, bit for bit: a million arguments per
// function over the ranges the engine uses and around them, the accurate evaluations on their own,
// and the table of hard and edge cases. The arguments are fixed by the seeds, so a failure repeats.
namespace meandiff::fp {
namespace {

using crmath::u64;

constexpr u64 Top = u64{1} << 63;

using crmathcases::hex;
using crmathcases::significand;

class AgainstMpfr : public ::testing::Test {
protected:
    void SetUp() override { mpfrext::useExtendedRange(); }
};

ExtBits make(bool negative, long exponent, u64 sig) {
    return encode(negative, static_cast<std::uint32_t>(exponent + Bias), sig);
}

// A value spread evenly over [0, limit) rather than over its exponents: the exponent below
// limit's is taken with probability 1/2, the next with 1/4, and so on.
ExtBits uniform(std::mt19937_64& random, bool negative, long topExponent) {
    long exponent = topExponent;
    while (exponent > topExponent - 60 && random() % 2)
        --exponent;
    return make(negative, exponent, Top | random());
}

struct Tally {
    long arguments = 0, wrong = 0, undecided = 0;
};

// Compares f with MPFR on count arguments from next; reports the first few that differ.
Tally compare(const char* name, Ext (*f)(Ext), mpfrext::Function reference, long count,
              const std::function<ExtBits()>& next, const std::function<bool(ExtBits)>& undecided) {
    Tally t;
    for (long i = 0; i < count; ++i) {
        const ExtBits x = next();
        const ExtBits got = bitsOf(f(fromBits(x))), want = mpfrext::correctlyRounded(reference, x);
        ++t.arguments;
        if (undecided(x))
            ++t.undecided;
        if (got.significand != want.significand || got.signExponent != want.signExponent) {
            if (++t.wrong <= 10)
                ADD_FAILURE() << name << "(" << hex(x) << ") gave " << hex(got) << ", the nearest is "
                              << hex(want);
        }
    }
    std::printf("%s: %ld arguments, %ld wrong, %ld left undecided by the fast evaluation\n", name,
                t.arguments, t.wrong, t.undecided);
    return t;
}

crmath::Normal normal(ExtBits x) { return {x.significand, fieldOf(x) - Bias}; }
bool negativeOf(ExtBits x) { return isNegative(x); }

TEST_F(AgainstMpfr, ExpOnAMillionArguments) {
    std::mt19937_64 random(1);
    const auto next = [&random]() -> ExtBits {
        const bool negative = random() % 2 != 0;
        switch (random() % 4) {
        case 0: // x*x of the normal probability, up to the overflow
            return uniform(random, false, 13);
        case 1: // ln(x)*n/2 of the F probability, down through the subnormal results to 0
            return uniform(random, true, 13);
        case 2: // every magnitude from 2^-66 to 2^14, the edge significands among them
            return make(negative, static_cast<long>(random() % 80) - 66, significand(random));
        default: // around the overflow and underflow thresholds, 11356.52 and -11355.1 to -11399.5
            return make(negative, 13,
                        (negative ? 0xB160000000000000ULL : 0xB170000000000000ULL) + (random() >> 8));
        }
    };
    const auto undecided = [](ExtBits x) {
        return fieldOf(x) >= Bias - 65 && fieldOf(x) < Bias + 14 &&
               !crmath::expFast(negativeOf(x), normal(x));
    };
    EXPECT_EQ(compare("exp", crExp, mpfr_exp, 1000000, next, undecided).wrong, 0);
}

TEST_F(AgainstMpfr, LnOnAMillionArguments) {
    std::mt19937_64 random(2);
    const auto next = [&random]() -> ExtBits {
        switch (random() % 4) {
        case 0: // x of the F probability, in (0, 1]
            return uniform(random, false, -1);
        case 1: // every exponent field, the subnormals included
            return {(random() % 2 ? Top : 0) | significand(random),
                    static_cast<std::uint16_t>(random() % MaxField)};
        case 2: // near 1, where the result keeps its relative precision
            return random() % 2 ? make(false, 0, Top | (random() >> (10 + random() % 54)))
                                : make(false, -1, ~(random() >> (11 + random() % 53)));
        default:
            return make(false, static_cast<long>(random() % 32765) - 16382, significand(random));
        }
    };
    const auto undecided = [](ExtBits x) {
        return fieldOf(x) > 0 && !(fieldOf(x) == Bias && x.significand == Top) && (x.significand & Top) &&
               !crmath::lnFast(normal(x));
    };
    EXPECT_EQ(compare("ln", crLn, mpfr_log, 1000000, next, undecided).wrong, 0);
}

TEST_F(AgainstMpfr, AtanOnAMillionArguments) {
    std::mt19937_64 random(3);
    const auto next = [&random]() -> ExtBits {
        const bool negative = random() % 2 != 0;
        switch (random() % 4) {
        case 0: // t/sqrt(df) and sqrt(n/(m f)): non-negative, mostly within [2^-16, 2^16]
            return make(false, static_cast<long>(random() % 33) - 16, Top | random());
        case 1: // [0, 4), evenly
            return uniform(random, false, 1);
        case 2: // every magnitude from 2^-34 to 2^66, both signs, the edge significands among them
            return make(negative, static_cast<long>(random() % 100) - 34, significand(random));
        default: { // next to the points j/64 and 64/j of the reduction
            const u64 point = Top | (random() % 64) << 57, offset = random() % 512;
            return make(negative, static_cast<long>(random() % 14) - 7,
                        point + offset >= Top + 256 ? point + offset - 256 : point + offset);
        }
        }
    };
    const auto undecided = [](ExtBits x) {
        return fieldOf(x) >= Bias - 32 && fieldOf(x) < Bias + 65 &&
               !crmath::atanFast(negativeOf(x), normal(x));
    };
    EXPECT_EQ(compare("atan", crAtan, mpfr_atan, 1000000, next, undecided).wrong, 0);
}

// The accurate evaluations run only where the fast ones cannot decide; here they run everywhere.
TEST_F(AgainstMpfr, AccurateEvaluationsOnTheirOwn) {
    std::mt19937_64 random(4);
    long wrong = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool negative = random() % 2 != 0;
        const ExtBits e = make(negative, static_cast<long>(random() % 79) - 65, significand(random));
        const ExtBits l = make(false, static_cast<long>(random() % 32765) - 16382, significand(random));
        const ExtBits a = make(negative, static_cast<long>(random() % 97) - 32, significand(random));
        const std::pair<ExtBits, ExtBits> checks[] = {
            {crmath::expAccurate(negative, normal(e)), mpfrext::correctlyRounded(mpfr_exp, e)},
            {fieldOf(l) == Bias && l.significand == Top ? ExtBits{0, 0} : crmath::lnAccurate(normal(l)),
             mpfrext::correctlyRounded(mpfr_log, l)},
            {crmath::atanAccurate(negative, normal(a)), mpfrext::correctlyRounded(mpfr_atan, a)},
        };
        const ExtBits arguments[] = {e, l, a};
        for (int k = 0; k < 3; ++k) {
            const auto& [got, want] = checks[k];
            if ((got.significand != want.significand || got.signExponent != want.signExponent) &&
                ++wrong <= 10)
                ADD_FAILURE() << (k == 0   ? "exp"
                                  : k == 1 ? "ln"
                                           : "atan")
                              << "(" << hex(arguments[k]) << ") gave " << hex(got) << ", the nearest is "
                              << hex(want);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(AgainstMpfr, HardAndEdgeCasesHoldTheirReferenceResults) {
    for (const auto& c : crmathcases::HardCases) {
        const auto f = std::strcmp(c.function, "exp") == 0  ? mpfr_exp
                       : std::strcmp(c.function, "ln") == 0 ? mpfr_log
                                                            : mpfr_atan;
        EXPECT_EQ(hex(mpfrext::correctlyRounded(f, c.argument)), hex(c.expected))
            << c.function << " " << hex(c.argument) << ": " << c.note;
    }
}

} // namespace
} // namespace meandiff::fp
