#include "engine/stats/testprocedure.h"

#include "engine/stats/fparith.h"
#include "engine/stats/prob.h"
#include "engine/stats/runcontrol.h"

#include <cmath>
#include <limits>

namespace meandiff {
namespace {

using fp::Ext;

// Count1 + Count2 - 2 is 32-bit arithmetic; two sizes whose sum passes 2^31 + 1 cannot be held.
// That is refused rather than wrapped into a meaningless (or negative) degrees of freedom.
std::int32_t pooledDegFree(std::int32_t count1, std::int32_t count2) {
    const std::int64_t df = std::int64_t{count1} + count2 - 2;
    if (df > std::numeric_limits<std::int32_t>::max())
        throw EIntOverflow();
    return static_cast<std::int32_t>(df);
}

// Degrees of freedom as TProb takes them: the nearest whole number, halves to the even neighbour
// (the default rounding mode), which must fit 32 bits.
std::int32_t wholeDegFree(double degFree) {
    const double whole = std::nearbyint(degFree);
    if (!(whole <= std::numeric_limits<std::int32_t>::max()))
        throw EIntOverflow();
    return static_cast<std::int32_t>(whole);
}

Ext absDiff(const TestRecord& r) { return fp::abs(fp::sub(r.Mean1, r.Mean2)); }

// sqrt(Var1 / Count1 + Var2 / Count2), the standard error of the z and Welch statistics.
Ext unpooledError(const TestRecord& r) {
    return fp::sqrt(fp::add(fp::div(r.Var1, r.Count1), fp::div(r.Var2, r.Count2)));
}

// Terms the t sum will take for the pooled degrees of freedom, which no Welch df exceeds: what the
// progress of a run expects until the F-test has chosen the test.
std::int64_t tTermsAtMost(const TestRecord& r) { return (std::int64_t{r.Count1} + r.Count2 - 2) / 2; }

void fTest(TestRecord& r, RunControl* control) {
    if (r.Var1 > r.Var2) {
        r.FValue = fp::toDouble(fp::div(r.Var1, r.Var2));
        r.FDegFree1 = r.Count1 - 1;
        r.FDegFree2 = r.Count2 - 1;
    } else { // on a tie sample 2 is the numerator
        r.FValue = fp::toDouble(fp::div(r.Var2, r.Var1));
        r.FDegFree1 = r.Count2 - 1;
        r.FDegFree2 = r.Count1 - 1;
    }
    if (control)
        control->expect(FProbTerms(r.FDegFree1, r.FDegFree2) + tTermsAtMost(r));
    r.ProbF = fp::toDouble(1 - FProb(r.FDegFree1, r.FDegFree2, r.FValue, control));
    r.EqualVariance = r.ProbF > r.FTestLevel;
}

void pooledTest(TestRecord& r) {
    r.TestMode = TestKind::Pooled;
    r.VarianceVerdict.assign(VarianceVerdictPrefix).append(NotRejectedText);
    const std::int32_t df = pooledDegFree(r.Count1, r.Count2);
    const Ext sum = fp::add(fp::mul(r.Count1 - 1, r.Var1), fp::mul(r.Count2 - 1, r.Var2));
    r.PooledSd = fp::toDouble(fp::sqrt(fp::div(sum, df)));
    const Ext scale = fp::mul(fp::sqrt(fp::add(fp::div(1, r.Count1), fp::div(1, r.Count2))), r.PooledSd);
    r.TValue = fp::toDouble(fp::div(absDiff(r), scale));
    r.DegFree = df;
}

void welchTest(TestRecord& r) {
    r.TestMode = TestKind::Welch;
    r.VarianceVerdict.assign(VarianceVerdictPrefix).append(RejectedText);
    r.TValue = fp::toDouble(fp::div(absDiff(r), unpooledError(r)));
    // Welch-Satterthwaite, with the sizes themselves rather than the F-test's degrees of freedom.
    const Ext a = fp::div(r.Var1, r.Count1);
    const Ext b = fp::div(r.Var2, r.Count2);
    const Ext ab = fp::add(a, b);
    const Ext denominator =
        fp::add(fp::div(fp::mul(a, a), r.Count1 - 1), fp::div(fp::mul(b, b), r.Count2 - 1));
    r.DegFree = fp::toDouble(fp::div(fp::mul(ab, ab), denominator));
}

} // namespace

RunOutcome RunTest(TestRecord& r, const TestChoices& choices, RunControl* control) {
    if (r.Count1 < 1 || r.Count2 < 1)
        return RunOutcome::GuardRefused;

    r.SigLevelValue = choices.level;
    r.FTestLevel = 0.025;
    r.Var1 = fp::toDouble(fp::mul(r.Sd1, r.Sd1));
    r.Var2 = fp::toDouble(fp::mul(r.Sd2, r.Sd2));

    if (choices.sdKnown) {
        r.TestMode = TestKind::Z;
        r.ZValue = fp::toDouble(fp::div(absDiff(r), unpooledError(r)));
        r.ProbT = fp::toDouble(0.5 - NormalProb(r.ZValue));
    } else {
        fTest(r, control);
        if (r.EqualVariance)
            pooledTest(r);
        else
            welchTest(r);
        const std::int32_t df = wholeDegFree(r.DegFree);
        if (control)
            control->expect(control->termsDone() + TProbTerms(df));
        r.ProbT = fp::toDouble(0.5 - TProb(df, r.TValue, control));
    }

    if (choices.twoSided)
        r.ProbT = fp::toDouble(fp::mul(r.ProbT, 2));
    r.NullVerdict = NullHypothesisRejected(r) ? RejectedText : NotRejectedText;
    return RunOutcome::Completed;
}

} // namespace meandiff
