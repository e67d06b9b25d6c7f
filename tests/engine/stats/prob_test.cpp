#include "engine/errors.h"
#include "engine/stats/fparith.h"
#include "engine/stats/prob.h"
#include "engine/stats/runcontrol.h"
#include "engine/stats/testprocedure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace meandiff {
namespace {

// EXPECT_NEAR works in double; these comparisons need the full extended precision.
#define EXPECT_CLOSE(a, b, tol) EXPECT_LE(fp::abs(fp::Ext(a) - fp::Ext(b)), fp::Ext(tol))

using fp::Ext;

std::string sixDigits(fp::Ext v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6Lg", static_cast<long double>(v));
    return buf;
}

struct Worked {
    const char* call;
    std::function<fp::Ext()> run;
    const char* result; // rounded to 6 significant digits
};

// The worked values of the three functions, one per path through them.
TEST(Prob, ReproducesTheWorkedValues) {
    const Worked rows[] = {
        {"NormalProb(0.5)", [] { return NormalProb(0.5L); }, "0.191462"},
        {"NormalProb(1)", [] { return NormalProb(1); }, "0.341345"},
        {"NormalProb(1.959964)", [] { return NormalProb(1.959964L); }, "0.475"},
        {"NormalProb(2.575829)", [] { return NormalProb(2.575829L); }, "0.495"},
        {"NormalProb(3)", [] { return NormalProb(3); }, "0.49865"},
        {"NormalProb(50)", [] { return NormalProb(50); }, "0.5"},
        {"TProb(1, 1)", [] { return TProb(1, 1); }, "0.25"},
        {"TProb(2, 1)", [] { return TProb(2, 1); }, "0.288675"},
        {"TProb(3, 2)", [] { return TProb(3, 2); }, "0.430337"},
        {"TProb(4, 2)", [] { return TProb(4, 2); }, "0.441942"},
        {"TProb(7, 0.5)", [] { return TProb(7, 0.5L); }, "0.183796"},
        {"TProb(10, 2)", [] { return TProb(10, 2); }, "0.463306"},
        {"TProb(11, 2)", [] { return TProb(11, 2); }, "0.464598"},
        {"TProb(10, 2.22814)", [] { return TProb(10, 2.22814L); }, "0.475"},
        {"FProb(1, 1, 1)", [] { return FProb(1, 1, 1); }, "0.5"},
        {"FProb(1, 1, 2)", [] { return FProb(1, 1, 2); }, "0.608173"},
        {"FProb(3, 3, 2)", [] { return FProb(3, 3, 2); }, "0.708209"},
        {"FProb(3, 5, 7.76359)", [] { return FProb(3, 5, 7.76359L); }, "0.975"},
        {"FProb(1, 2, 1)", [] { return FProb(1, 2, 1); }, "0.57735"},
        {"FProb(7, 8, 2)", [] { return FProb(7, 8, 2); }, "0.823996"},
        {"FProb(2, 1, 1)", [] { return FProb(2, 1, 1); }, "0.42265"},
        {"FProb(8, 5, 2)", [] { return FProb(8, 5, 2); }, "0.769111"},
        {"FProb(4, 10, 3.47805)", [] { return FProb(4, 10, 3.47805L); }, "0.95"},
        {"FProb(2, 2, 19)", [] { return FProb(2, 2, 19); }, "0.95"},
        {"FProb(0, 5, 2)", [] { return FProb(0, 5, 2); }, "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(sixDigits(row.run()), row.result) << row.call;
}

// The last digits follow from the operation order; these pin a few of them exactly, as
// the value the operations produce (checked against the worked results of the test procedure).
TEST(Prob, KeepsTheLastDigits) {
    EXPECT_EQ(NormalProb(0), 0);
    EXPECT_EQ(TProb(1, 1), 0.25L);
    EXPECT_EQ(FProb(1, 1, 1), 0.5L);
    EXPECT_EQ(FProb(2, 2, 19), 0.95L);
    EXPECT_EQ(TProb(1, 1e300L), 0.5L);
    EXPECT_EQ(TProb(2, 1e300L), 0.5L);
    EXPECT_EQ(TProb(10, 651.1L), 0.5L); // the sum passes 0.5 by rounding and is capped
}

// A deliberately separate computation for each function: the normal through erf, t through F
// (t^2 with (1, df) degrees of freedom is F), and closed forms for two degrees of freedom.
TEST(Prob, AgreesWithIndependentForms) {
    for (long double x = 0.125L; x < 8; x *= 1.5L)
        EXPECT_CLOSE(NormalProb(x), std::erf(x / std::sqrt(2.0L)) / 2, 1e-17L) << "x=" << (double)x;
    for (std::int32_t df : {1, 2, 3, 4, 9, 10, 51, 1000})
        for (long double t : {0.3L, 1.0L, 2.5L, 12.0L})
            EXPECT_CLOSE(TProb(df, t), FProb(1, df, t * t) / 2, 2e-17L) << "df=" << df << " t=" << (double)t;
    for (long double t : {0.0L, 0.5L, 3.0L, 1e6L})
        EXPECT_CLOSE(TProb(2, t), t / (2 * std::sqrt(2 + t * t)), 1e-18L) << (double)t;
    for (long double f : {1.0L, 1.5L, 19.0L, 1e10L})
        EXPECT_CLOSE(FProb(2, 2, f), f / (1 + f), 1e-18L) << (double)f;
}

TEST(Prob, FProbOfTheReciprocalIsTheComplement) {
    const std::int32_t dfs[] = {1, 2, 3, 4, 7, 8, 25, 30};
    for (std::int32_t m : dfs)
        for (std::int32_t n : dfs)
            for (long double f : {1.0L, 1.7L, 4.0L, 30.0L})
                EXPECT_CLOSE(FProb(m, n, f), 1 - FProb(n, m, 1 / f), 1e-16L)
                    << "m=" << m << " n=" << n << " f=" << (double)f;
}

TEST(Prob, HoldsAtTheEdges) {
    for (std::int32_t m : {1, 2, 5, 40})
        EXPECT_CLOSE(FProb(m, m, 1), 0.5L, 1e-17L) << m;
    for (std::int32_t df : {1, 2, 3, 1000})
        EXPECT_EQ(TProb(df, 0), 0) << df;
    for (std::int32_t n : {1, 2, 9})
        EXPECT_EQ(FProb(0, n, 3), 0) << n;
    EXPECT_EQ(FProb(2, 5, 1e300L), 1); // x^(n/2) underflows to 0: no error
    EXPECT_EQ(FProb(3, 4, 1e300L), 1);
    EXPECT_EQ(FProb(3, 5, 1e300L), 1);
    // From 9 to the overflow limit the sum settles just below 0.5 or is capped at it.
    for (long double x = 9; x < 106.5583L; x += 7.25L) {
        EXPECT_LE(NormalProb(x), 0.5L) << (double)x;
        EXPECT_GT(NormalProb(x), 0.5L - 1e-15L) << (double)x;
    }
    EXPECT_LE(NormalProb(106.5583L), 0.5L);
}

// Degrees of freedom near 2^31: the counters and the factors k + m - 2 must not wrap. One pass
// each, because the sums are short for the even parameter of FProb.
TEST(Prob, LargeDegreesOfFreedomDoNotWrap) {
    const std::int32_t big = 2147483647;
    EXPECT_CLOSE(FProb(2, big - 1, 1), 1 - std::pow(1 + 2.0L / (big - 1), -(big - 1) / 2.0L), 1e-12L);
    EXPECT_CLOSE(FProb(2, big, 3), 1 - std::pow(1 + 6.0L / big, -big / 2.0L), 1e-12L);
}

// The two finite sums written plainly, every term to the last, with the same operations in the same
// order and the same correctly rounded elementary functions, in the engine's extended type: the
// reference for the sums that stop once nothing can change them.
const Ext ReferencePi = fp::fromBits({0xC90FDAA22168C235u, 0x4000}); // the extended value nearest to pi

Ext fullTProb(std::int32_t df, Ext t) {
    const Ext a = 1 / (t * t / df + 1);
    Ext s = 0, term = fp::squareRoot(1 - a);
    for (std::int64_t k = df % 2 ? 3 : 2; k <= df; k += 2) {
        s = s + term;
        term = Ext(k - 1) * term * a / Ext(k);
    }
    if (df % 2)
        s = (fp::crAtan(t / fp::squareRoot(Ext(df))) + fp::squareRoot(a) * s) / ReferencePi;
    else
        s = s / 2;
    return s > 0.5 ? Ext(0.5) : s;
}

// With leftNormal, also tells whether one of its values left the normal range (a subnormal, or a
// non-zero term that became 0): only where none did must the scaled sums give these very bits.
Ext fullFProb(std::int32_t m, std::int32_t n, Ext f, bool* leftNormal = nullptr) {
    bool left = false;
    const auto watch = [&left](Ext before, Ext v) {
        left = left || (v != 0 && fp::exponentOf(v) < fp::MinNormalExponent) || (v == 0 && before != 0);
        return v;
    };
    Ext x = 1 / (m * f / n + 1), y = 1 - x, p;
    if (m % 2 && n % 2) {
        Ext theta = fp::crAtan(fp::squareRoot(n / (m * f))), term = fp::squareRoot(y * x);
        for (std::int64_t k = 3; k <= m; k += 2) {
            theta = theta + term;
            term = watch(term, Ext(k - 1) * term * y / Ext(k));
        }
        term = Ext(m) * term;
        for (std::int64_t k = 3; k <= n; k += 2) {
            theta = theta - term;
            term = watch(term, Ext(k + m - 2) * term * x / Ext(k));
        }
        p = 1 - theta * 2 / ReferencePi;
    } else {
        const bool exchanged = m % 2;
        if (exchanged) {
            std::swap(x, y);
            std::swap(m, n);
        }
        Ext s = watch(x, fp::crExp(fp::crLn(x) * (Ext(n) / 2))), term = s;
        for (std::int64_t k = 2; k < m; k += 2) {
            term = watch(term, Ext(k + n - 2) * term * y / Ext(k));
            s = s + term;
        }
        p = exchanged ? s : 1 - s;
    }
    if (leftNormal)
        *leftNormal = left;
    return p < 0 ? Ext(0) : p > 1 ? Ext(1) : p;
}

// Degrees of freedom on both sides of the blocks between checkpoints, with statistics from where no
// term is negligible to where the sums stop after a few blocks. Both must give the very same bits.
TEST(Prob, SumsThatStopEarlyGiveTheFullSumsBitForBit) {
    for (std::int32_t df : {1, 2, 9, 10, 8191, 8192, 8193, 8194, 30001, 30002, 200001}) {
        for (long double t : {0.0L, 0.3L, 1.5L, 4.0L, 10.0L, 30.0L, 1e3L, 1e8L}) {
            RunControl control;
            EXPECT_EQ(TProb(df, t, &control), fullTProb(df, t)) << "df=" << df << " t=" << (double)t;
            EXPECT_EQ(control.termsDone(), TProbTerms(df)) << "df=" << df << " t=" << (double)t;
        }
    }
    const std::int32_t dfs[] = {1, 2, 7, 8, 8193, 8194, 30001, 30002};
    for (std::int32_t m : dfs) {
        for (std::int32_t n : dfs) {
            for (long double f : {1.0L, 1.3L, 3.0L, 30.0L, 1e6L}) {
                RunControl control;
                EXPECT_EQ(FProb(m, n, f, &control), fullFProb(m, n, f))
                    << "m=" << m << " n=" << n << " f=" << (double)f;
                EXPECT_EQ(control.termsDone(), FProbTerms(m, n)) << "m=" << m << " n=" << n;
            }
        }
    }
    // With large statistics the stop really comes early: most of these terms are never computed.
    RunControl t30, t1000, f30, f1e6;
    TProb(200001, 30, &t30);
    TProb(30002, 1e3L, &t1000);
    FProb(30001, 30002, 30, &f30);    // exchanged sum, past its peak after about 1000 terms
    FProb(30001, 30001, 1e6L, &f1e6); // both odd: the second loop stops
    EXPECT_GT(t30.termsSkipped(), TProbTerms(200001) / 2);
    EXPECT_GT(t1000.termsSkipped(), TProbTerms(30002) / 2);
    EXPECT_GT(f30.termsSkipped(), FProbTerms(30001, 30002) / 2);
    EXPECT_GT(f1e6.termsSkipped(), FProbTerms(30001, 30001) / 4);
}

// Every parity combination, degrees of freedom up to 30,000 around the sub-blocks and blocks of
// the sums, f from 1e-3 to 1e3: wherever the plain series keeps its values normal, the scaled sums
// are that series bit for bit. Where it does not (its even start underflows from about 32,000
// degrees of freedom at f = 1, sooner for other f), the sums must be the series' value instead: the
// tests against the exact distribution below.
TEST(Prob, ScaledSumsAreThePlainSeriesWhereverItStaysNormal) {
    const std::int32_t dfs[] = {1, 2, 3, 6, 255, 256, 257, 258, 8193, 8194, 19999, 20000, 29999, 30000};
    const long double fs[] = {1e-3L, 0.3L, 1, 1.0001L, 2.5L, 40, 1e3L};
    int plainLeftNormal = 0;
    for (std::int32_t m : dfs) {
        for (std::int32_t n : dfs) {
            for (long double f : fs) {
                bool leftNormal = false;
                const Ext plain = fullFProb(m, n, f, &leftNormal);
                if (leftNormal) {
                    ++plainLeftNormal;
                    continue;
                }
                EXPECT_EQ(FProb(m, n, f), plain) << "m=" << m << " n=" << n << " f=" << (double)f;
            }
        }
    }
    // The table reaches where the plain series leaves the normal range, but mostly stays inside it.
    EXPECT_GT(plainLeftNormal, 0);
    EXPECT_LT(plainLeftNormal, static_cast<int>(std::size(dfs) * std::size(dfs) * std::size(fs) / 4));
}

// Two equal variances give F = 1, whose probability is 1/2 by symmetry at every size: the even
// sum's start underflows from 32,800 degrees of freedom on, the both-odd first sum's terms from
// about the same. Sizes beyond 10^7 take seconds each: the disabled test below, run by hand.
void expectOneHalfForEqualVariances(std::initializer_list<std::int32_t> dfs) {
    for (std::int32_t m : dfs)
        EXPECT_CLOSE(FProb(m, m, 1), 0.5L, 1e-12L) << "m=" << m;
}

TEST(Prob, EqualVariancesHaveProbabilityOneHalfAtEverySize) {
    expectOneHalfForEqualVariances({32767, 32768, 32799, 32800, 32801, 32802, 40000, 40001, 65535, 65536,
                                    1000000, 1000001, 9999999, 10000000});
}

TEST(Prob, DISABLED_EqualVariancesHaveProbabilityOneHalfUpTo2To31) {
    expectOneHalfForEqualVariances({99999999, 100000000, 999999999, 1000000000, 2147483645, 2147483646});
}

// Rows of runs with SDs 1 and sd2 >= 1 and the exact P(F > sd2^2), made and cross-checked by
// make_fprob_exact.py.
struct ExactTail {
    std::int32_t n1, n2;
    double sd2;
    long double upper;
};
const ExactTail exactTails[] = {
#include "fprob_exact.inc"
};

// The F-test of a run against the exact distribution: ProbF within 1e-9, and the test it chooses
// that of an exact F-test at 0.025 unless the exact probability is within 1e-9 of the level. Rows
// whose F sum has more than maxTerms terms are left to the disabled test, run by hand.
void expectExactFTest(std::int64_t maxTerms) {
    for (const ExactTail& row : exactTails) {
        if (FProbTerms(row.n2 - 1, row.n1 - 1) > maxTerms)
            continue;
        TestRecord r;
        r.Count1 = row.n1, r.Sd1 = 1, r.Count2 = row.n2, r.Sd2 = row.sd2;
        try {
            RunTest(r, TestChoices{0.05, true, false});
        } catch (const EIntOverflow&) {
            // Sizes beyond a 32-bit pooled df: the run stops after the F-test has stored its results.
            EXPECT_GT(std::int64_t{row.n1} + row.n2 - 2, std::numeric_limits<std::int32_t>::max());
        }
        const std::string name = "n1=" + std::to_string(row.n1) + " n2=" + std::to_string(row.n2) +
                                 " sd2=" + std::to_string(row.sd2);
        ASSERT_EQ(r.FValue, row.sd2 * row.sd2) << name;
        EXPECT_CLOSE(r.ProbF, row.upper, 1e-9L) << name;
        if (std::fabs(row.upper - 0.025L) > 1e-9L) {
            EXPECT_EQ(r.EqualVariance, row.upper > 0.025L) << name;
        }
    }
}

TEST(Prob, FTestOfLargeSamplesFollowsTheExactDistribution) { expectExactFTest(20000000); }

TEST(Prob, DISABLED_FTestOfLargeSamplesFollowsTheExactDistributionUpTo2To31) {
    expectExactFTest(std::numeric_limits<std::int64_t>::max());
}

// The even sum where its plain start x^(n/2) (or y^(m/2), exchanged) lies below the normal range
// (or rounds to 0), so that it starts from the power formed apart, against make_fprob_exact.py
// --even-start. f stays away from 1, where the start is an exact power of two and a fault in forming
// it could hide. Two references:
//   - the exact finite sum in the x and y that FProb itself forms (each rounded to extended): what
//     is left is the sum's own rounding, a few dozen units of 2^-64 over some 17,000 terms. A start
//     formed through exp(ln(x) * n/2), or by powering with 64-bit products, would be off by
//     thousands of units here; a wrong scale by far more;
//   - the exact P(F <= f): the rounding of x alone, raised to the power n/2, moves the tail by up
//     to about n/2 units of 2^-64 (2^-50 for the exchanged rows), so 2^-48 there.
// Where the tail is 1 - 10^-300 and less (f = 1.25, 1.5) only a gross fault shows: a start off by a
// wrong scale that lifts the sum to order 1 or past it.
struct EvenStartTail {
    std::int32_t df1, df2;
    double f;
    int startExponent;           // log2 of the plain start, for the reader
    long double lowerInRoundedX; // the exact sum in FProb's own x and y
    long double lower;           // the exact P(F <= f)
};
const EvenStartTail evenStartTails[] = {
#include "fprob_even_start.inc"
};

TEST(Prob, EvenSumFromAStartBelowTheNormalRangeKeepsItsDigits) {
    for (const EvenStartTail& row : evenStartTails) {
        const long double got = static_cast<long double>(FProb(row.df1, row.df2, row.f));
        const std::string name = "df1=" + std::to_string(row.df1) + " df2=" + std::to_string(row.df2) +
                                 " f=" + std::to_string(row.f);
        EXPECT_LE(std::fabs(got - row.lowerInRoundedX), 0x1p-57L) << name;
        EXPECT_LE(std::fabs(got - row.lower), 0x1p-48L) << name;
    }
}

TEST(Prob, CancelledSumsStopAtTheirNextCheckpoint) {
    RunControl control;
    control.cancel();
    EXPECT_THROW(TProb(100000, 1, &control), RunCancelled);
    EXPECT_THROW(FProb(99999, 100000, 1.5L, &control), RunCancelled);
    EXPECT_THROW(FProb(100001, 99999, 1.5L, &control), RunCancelled);
    EXPECT_EQ(TProb(1, 1, &control), 0.25L); // no sum, no checkpoint
}

void expectMathError(const char* what, const std::function<void()>& call, MathErrorKind kind) {
    try {
        call();
        ADD_FAILURE() << what << ": no error";
    } catch (const EMathError& e) {
        EXPECT_EQ(e.kind(), kind) << what;
    }
}

TEST(Prob, RaisesTheFloatingPointErrors) {
    expectMathError(
        "NormalProb(106.5584)", [] { NormalProb(106.5584L); }, MathErrorKind::Overflow);
    expectMathError(
        "TProb(0, 1)", [] { TProb(0, 1); }, MathErrorKind::ZeroDivide);
    expectMathError(
        "TProb(0, 0)", [] { TProb(0, 0); }, MathErrorKind::InvalidOp);
    expectMathError(
        "FProb(3, 0, 2)", [] { FProb(3, 0, 2); }, MathErrorKind::ZeroDivide);
    expectMathError(
        "FProb(0, 0, 2)", [] { FProb(0, 0, 2); }, MathErrorKind::InvalidOp);
    expectMathError(
        "FProb(3, 5, 0)", [] { FProb(3, 5, 0); }, MathErrorKind::ZeroDivide);
    expectMathError(
        "FProb(3, 4, 0)", [] { FProb(3, 4, 0); }, MathErrorKind::ZeroDivide);
    EXPECT_EQ(FProb(4, 3, 0), 0);
}

} // namespace
} // namespace meandiff
