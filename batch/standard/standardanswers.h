#pragma once

#include "engine/stats/testrecord.h"

#include <cstdint>
#include <optional>

namespace meandiff::batch {

// The side of the difference mean1 - mean2 that a hypothesis names in advance, as R's t.test takes it.
enum class Side { TwoSided, Greater, Less };

// One row's inputs as the window's field checks read them, and its choices.
struct RowInputs {
    std::int32_t n1 = 0;
    double mean1 = 0;
    double sd1 = 0;
    std::int32_t n2 = 0;
    double mean2 = 0;
    double sd2 = 0;
    bool knownSd = false;
    double level = 0.05; // in (0, 1)
    bool twoSided = true;
    // The side stated in advance, which the p value and the interval take; without it, twoSided
    // decides, and a one-sided test looks toward the observed difference from mu, as the window's
    // looks toward the observed difference from 0.
    std::optional<Side> alternative;
    double mu = 0; // the difference mean1 - mean2 under the null hypothesis, as R's t.test(mu = )
};

// Which t test the standard answers use: Auto, the window's rule (the variance-ratio test at 0.025,
// then the pooled or the Welch test); Welch, R's t.test default; Pooled, t.test(var.equal = TRUE).
// Known SDs make a z test whatever the choice.
enum class TestChoice { Auto, Welch, Pooled };

// The name of a test in the batch's columns: "z", "pooled" or "welch".
const char* TestName(TestKind test) noexcept;

// The answers R's t.test, scipy's ttest_ind_from_stats and scipy.stats.norm give for the same test,
// computed with Boost.Math's distributions, which stay accurate in the far tails, down to the
// smallest subnormal double and for SDs of any size. An absent value cannot be computed for the row
// (a size below 2 where a variance is needed, a zero standard error, a result beyond the double
// range).
struct StandardAnswers {
    std::optional<TestKind> test; // the test the answers are of, where one could be chosen
    std::optional<double> diff;   // mean1 - mean2
    std::optional<double> se;     // its standard error for the test
    // The confidence interval of diff at 1 - level: two-sided, or for a one-sided test bounded on the
    // side it looks (SideOf) and infinite on the other, as R's t.test gives it.
    std::optional<double> ciLow;
    std::optional<double> ciHigh;
    std::optional<double> dfExact;     // t tests: n1 + n2 - 2, or the fractional Welch df
    std::optional<double> pExact;      // of (diff - mu) / se, on the side of SideOf
    std::optional<double> probFExact;  // upper tail of larger variance over the smaller one
    std::optional<double> hedgesG;     // t tests: (mean1 - mean2) / pooled SD, bias-corrected
    std::optional<bool> rejectedExact; // pExact < level: the verdict of the accurate p
};

// The side the standard answers look: the stated alternative; otherwise two-sided, or for a
// one-sided test toward the observed difference diff from mu (upward for mu itself).
Side SideOf(const RowInputs& row, double diff);

// The variance-ratio test as the window makes it: larger variance over the smaller one (sample 2
// on top on a tie), upper tail, at the ratio of the squared SDs as double arithmetic forms it (as
// R's pf and scipy's f.sf receive it), good to 2e-14 relative of the exact tail at that ratio at
// every size. Against the exact SDs the ratio itself is off by up to 1.5 units in its last place
// (two squares and a quotient), which moves the tail by |d ln p / d ln f| times as much: 1.6e-14 at
// a tail of 1e-112 with 1,000 df, 1e-12 at 1e-174 with 10^6 df, 5e-12 at a subnormal tail with
// 10^7 df (against the quadrature of make_reference.py on the exact SDs). Absent where a size is
// below 2 or both SDs are 0.
std::optional<double> ProbFExact(const RowInputs& row);

// Which test the standard answers follow: z with known SDs; otherwise the test chosen, or for Auto the
// window's rule applied to ProbFExact: pooled when the variance-ratio test keeps equal variances at
// 0.025, Welch when it rejects them, and pooled where a sample of one value leaves no ratio to test
// (as the window's test does wherever its run is done). Absent where both SDs are 0 (no test can
// tell) or, for Welch, where a sample has one value. The window's own run plays no part, so that the
// standard answers are the same whether or not the window's are computed beside them.
std::optional<TestKind> ChooseTest(const RowInputs& row, TestChoice choice, std::optional<double> probFExact);

// The answers for the given test. Never raises.
StandardAnswers ComputeStandardAnswers(const RowInputs& row, std::optional<TestKind> test,
                                       std::optional<double> probFExact);

} // namespace meandiff::batch
