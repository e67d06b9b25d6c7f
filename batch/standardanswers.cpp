#include "batch/standardanswers.h"

// Boost 1.74 builds its table of factorials, 1755 long doubles, afresh on the stack at every look-up
// when the table may be constexpr, and the t distribution's series looks up dozens per call; without
// constexpr tables it keeps one static table. Only this file includes Boost.Math.
#define BOOST_NO_CXX14_CONSTEXPR
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace meandiff::batch {
namespace {

namespace bm = boost::math;
namespace pol = boost::math::policies;

// Double precision throughout (Boost would otherwise promote to long double, three times slower
// and no more than the double result needs); no exceptions: an impossible value comes back as NaN
// or an infinity and is left out. Underflow quietly gives 0.
using Policy =
    pol::policy<pol::promote_double<false>, pol::domain_error<pol::errno_on_error>,
                pol::pole_error<pol::errno_on_error>, pol::overflow_error<pol::errno_on_error>,
                pol::evaluation_error<pol::errno_on_error>, pol::rounding_error<pol::errno_on_error>>;
using Normal = bm::normal_distribution<double, Policy>;
using StudentsT = bm::students_t_distribution<double, Policy>;
using FisherF = bm::fisher_f_distribution<double, Policy>;

std::optional<double> finite(double v) {
    if (std::isfinite(v))
        return v;
    return std::nullopt;
}

// Remembers the last values of a function of two doubles in a fixed table, so that tables with
// recurring degrees of freedom and levels pay for each quantile once, in bounded memory.
class Memo {
public:
    explicit Memo(std::function<double(double, double)> f) : f_(std::move(f)) {}

    double operator()(double a, double b) {
        std::uint64_t ka, kb;
        std::memcpy(&ka, &a, sizeof ka);
        std::memcpy(&kb, &b, sizeof kb);
        Slot& slot = slots_[((ka * 0x9E3779B97F4A7C15u) ^ (kb * 0xC2B2AE3D27D4EB4Fu)) >> 52];
        if (!slot.used || slot.a != ka || slot.b != kb)
            slot = {true, ka, kb, f_(a, b)};
        return slot.value;
    }

private:
    struct Slot {
        bool used = false;
        std::uint64_t a = 0, b = 0;
        double value = 0;
    };
    std::function<double(double, double)> f_;
    std::array<Slot, 4096> slots_{};
};

// The upper level/2 point of the test's distribution, for the confidence interval.
double normalPoint(double level) {
    thread_local Memo memo([](double l, double) { return bm::quantile(bm::complement(Normal(), l / 2)); });
    return memo(level, 0);
}

double tPoint(double df, double level) {
    thread_local Memo memo(
        [](double d, double l) { return bm::quantile(bm::complement(StudentsT(d), l / 2)); });
    return memo(df, level);
}

// Hedges' correction of the standardized difference for df degrees of freedom,
// J = Gamma(df/2) / (sqrt(df/2) * Gamma((df - 1)/2)); below 1, tending to 1.
double hedgesCorrection(double df) {
    thread_local Memo memo([](double d, double) {
        return 1 / (std::sqrt(d / 2) * bm::tgamma_delta_ratio((d - 1) / 2, 0.5, Policy()));
    });
    return memo(df, 0);
}

} // namespace

std::optional<double> ProbFExact(const RowInputs& row) {
    if (row.knownSd || row.n1 < 2 || row.n2 < 2)
        return std::nullopt;
    const double var1 = row.sd1 * row.sd1, var2 = row.sd2 * row.sd2;
    if (!std::isfinite(var1) || !std::isfinite(var2) || (var1 == 0 && var2 == 0))
        return std::nullopt;
    const bool oneOnTop = var1 > var2;
    const double ratio = oneOnTop ? var1 / var2 : var2 / var1;
    if (std::isinf(ratio)) // a zero variance against a positive one: the tail of an infinite ratio
        return 0.0;
    const double dfTop = (oneOnTop ? row.n1 : row.n2) - 1.0, dfBottom = (oneOnTop ? row.n2 : row.n1) - 1.0;
    return finite(bm::cdf(bm::complement(FisherF(dfTop, dfBottom), ratio)));
}

std::optional<TestKind> ChooseTest(const RowInputs& row, std::optional<TestKind> windowsChoice,
                                   std::optional<double> probFExact) {
    if (windowsChoice)
        return windowsChoice;
    if (row.knownSd)
        return TestKind::Z;
    if (probFExact)
        return *probFExact > 0.025 ? TestKind::Pooled : TestKind::Welch;
    return std::nullopt;
}

StandardAnswers ComputeStandardAnswers(const RowInputs& row, std::optional<TestKind> test,
                                       std::optional<double> probFExact) {
    StandardAnswers a;
    const double diff = row.mean1 - row.mean2;
    a.diff = finite(diff);
    a.probFExact = probFExact;
    if (!a.diff || !test || row.n1 < 1 || row.n2 < 1)
        return a;

    const double n1 = row.n1, n2 = row.n2;
    const double var1 = row.sd1 * row.sd1, var2 = row.sd2 * row.sd2;
    const double sides = row.twoSided ? 2 : 1;
    double se = 0, df = 0, point = 0, p = 0, pooledSd = 0;
    if (*test != TestKind::Z && row.n1 + std::int64_t{row.n2} > 2)
        pooledSd = std::sqrt(((n1 - 1) * var1 + (n2 - 1) * var2) / (n1 + n2 - 2));

    switch (*test) {
    case TestKind::Z:
        se = std::sqrt(var1 / n1 + var2 / n2);
        if (!(se > 0) || !std::isfinite(se))
            return a;
        p = sides * bm::cdf(bm::complement(Normal(), std::fabs(diff / se)));
        point = normalPoint(row.level);
        break;
    case TestKind::Pooled:
        df = n1 + n2 - 2;
        if (df < 1)
            return a;
        se = pooledSd * std::sqrt(1 / n1 + 1 / n2);
        break;
    case TestKind::Welch: {
        if (row.n1 < 2 || row.n2 < 2)
            return a;
        const double a1 = var1 / n1, a2 = var2 / n2;
        se = std::sqrt(a1 + a2);
        df = (a1 + a2) * (a1 + a2) / (a1 * a1 / (n1 - 1) + a2 * a2 / (n2 - 1));
        break;
    }
    }
    if (*test != TestKind::Z) {
        if (!(se > 0) || !std::isfinite(se) || !std::isfinite(df))
            return a;
        a.dfExact = df;
        p = sides * bm::cdf(bm::complement(StudentsT(df), std::fabs(diff / se)));
        point = tPoint(df, row.level);
        const double nu = n1 + n2 - 2;
        if (nu >= 2 && pooledSd > 0 && std::isfinite(pooledSd))
            a.hedgesG = finite(diff / pooledSd * hedgesCorrection(nu));
    }
    a.se = se;
    a.pExact = finite(p);
    a.ciLow = finite(diff - point * se);
    a.ciHigh = finite(diff + point * se);
    return a;
}

} // namespace meandiff::batch
