#include "engine/crmath.h"
#include "engine/errors.h"
#include "engine/prob.h"
#include "engine/runcontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace meandiff {
namespace {

// EXPECT_NEAR works in double; these comparisons need the full extended precision.
#define EXPECT_CLOSE(a, b, tol) EXPECT_LE(std::fabs((a) - (b)), (tol))

std::string sixDigits(long double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6Lg", v);
    return buf;
}

struct Worked {
    const char* call;
    std::function<long double()> run;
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
// order and the same correctly rounded elementary functions: the reference for the sums that stop
// once nothing can change them.
long double fullTProb(std::int32_t df, long double t) {
    const long double a = 1 / (t * t / df + 1);
    long double s = 0, term = std::sqrt(1 - a);
    for (std::int64_t k = df % 2 ? 3 : 2; k <= df; k += 2) {
        s = s + term;
        term = static_cast<long double>(k - 1) * term * a / static_cast<long double>(k);
    }
    if (df % 2) {
        s = (fp::crAtan(t / std::sqrt(static_cast<long double>(df))) + std::sqrt(a) * s) /
            3.141592653589793238462643383279502884L;
    } else {
        s = s / 2;
    }
    return s > 0.5L ? 0.5L : s;
}

long double fullFProb(std::int32_t m, std::int32_t n, long double f) {
    long double x = 1 / (m * f / n + 1), y = 1 - x, p;
    if (m % 2 && n % 2) {
        long double theta = fp::crAtan(std::sqrt(n / (m * f))), term = std::sqrt(y * x);
        for (std::int64_t k = 3; k <= m; k += 2) {
            theta = theta + term;
            term = static_cast<long double>(k - 1) * term * y / static_cast<long double>(k);
        }
        term = static_cast<long double>(m) * term;
        for (std::int64_t k = 3; k <= n; k += 2) {
            theta = theta - term;
            term = static_cast<long double>(k + m - 2) * term * x / static_cast<long double>(k);
        }
        p = 1 - theta * 2 / 3.141592653589793238462643383279502884L;
    } else {
        const bool exchanged = m % 2;
        if (exchanged) {
            std::swap(x, y);
            std::swap(m, n);
        }
        long double s = fp::crExp(fp::crLn(x) * (static_cast<long double>(n) / 2)), term = s;
        for (std::int64_t k = 2; k < m; k += 2) {
            term = static_cast<long double>(k + n - 2) * term * y / static_cast<long double>(k);
            s = s + term;
        }
        p = exchanged ? s : 1 - s;
    }
    return p < 0 ? 0 : p > 1 ? 1 : p;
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
