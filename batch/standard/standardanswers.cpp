#include "batch/standard/standardanswers.h"

// Boost 1.74 builds its table of factorials, 1755 long doubles, afresh on the stack at every look-up
// when the table may be constexpr, and the t distribution's series looks up dozens per call; without
// constexpr tables it keeps one static table. Only this file includes Boost.Math, and only its own
// target (batch/standard) sees Boost.
#define BOOST_NO_CXX14_CONSTEXPR
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>
// Boost 1.74's cpp_int masks its top limb even where the number does not use it, and GCC 12 warns
// that the limb may be uninitialized; the masked value is never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/multiprecision/cpp_bin_float.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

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
// 113 bits in software, with an exponent range far beyond double's.
using Quad = boost::multiprecision::cpp_bin_float_quad;

// Boost 1.74 makes some limits of a multiprecision type (epsilon, the largest value, ...) the first
// time they are asked for, unguarded, and makes them early, before any thread starts, only for the
// type with expression templates off; its log and exp ask for those of the type with expression
// templates on. Two threads whose first quadruple tails ran at once could read an epsilon half made,
// so these are made while the program or module is loaded.
[[maybe_unused]] const bool quadLimitsMade = [] {
    using Limits =
        std::numeric_limits<boost::multiprecision::number<Quad::backend_type, boost::multiprecision::et_on>>;
    Limits::epsilon();
    Limits::round_error();
    (Limits::min)();
    (Limits::max)();
    Limits::infinity();
    Limits::quiet_NaN();
    return true;
}();

// Below this, a tail computed in double may have lost digits to underflow inside Boost, or be 0
// where the true value is a subnormal double: such tails are computed again in a type with a wider
// exponent range and narrowed once.
constexpr double Tiny = 0x1p-960;

// Eleven more bits and a far wider exponent range than double: x87 extended on x86, and where long
// double is no wider than double, the quadruple type in its place.
using Wide = std::conditional_t < std::numeric_limits<long double>::digits >= 64 &&
             std::numeric_limits<long double>::min_exponent<DBL_MIN_EXP - 100, long double, Quad>;

std::optional<double> finite(double v) {
    if (std::isfinite(v))
        return v;
    return std::nullopt;
}

// Remembers the last values of a function of two doubles in a fixed table, so that tables with
// recurring degrees of freedom and levels pay for each quantile once, in bounded memory.
template <typename F> class Memo {
public:
    explicit Memo(F f) : f_(std::move(f)) {}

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
    F f_;
    std::array<Slot, 4096> slots_{};
};

// The upper `tail` point of the test's distribution, for the confidence interval.
double normalPoint(double tail) {
    thread_local Memo memo([](double p, double) { return bm::quantile(bm::complement(Normal(), p)); });
    return memo(tail, 0);
}

double tPoint(double df, double tail) {
    // The pooled test's whole degrees of freedom recur in most tables, Welch's fractional ones seldom:
    // each kind has a memo of its own, so that a table's Welch rows do not push out its pooled ones.
    const auto point = [](double d, double p) { return bm::quantile(bm::complement(StudentsT(d), p)); };
    thread_local Memo whole(point), fractional(point);
    return (df == std::floor(df) ? whole : fractional)(df, tail);
}

// Hedges' correction of the standardized difference for df degrees of freedom,
// J = Gamma(df/2) / (sqrt(df/2) * Gamma((df - 1)/2)); below 1, tending to 1.
double hedgesCorrection(double df) {
    thread_local Memo memo([](double d, double) {
        return 1 / (std::sqrt(d / 2) * bm::tgamma_delta_ratio((d - 1) / 2, 0.5, Policy()));
    });
    return memo(df, 0);
}

// P(Z > z) of the standard normal, z >= 0, down to the smallest subnormal double.
double normalTail(double z) {
    const double p = bm::cdf(bm::complement(Normal(), z));
    if (p >= Tiny)
        return p;
    return static_cast<double>(bm::cdf(bm::complement(bm::normal_distribution<Wide, Policy>(), Wide(z))));
}

// P(T > t) of Student's t with df degrees of freedom, t >= 0, down to the smallest subnormal double.
double tTail(double df, double t) {
    // At one degree of freedom T is Cauchy: P(T > t) = arctan(1/t)/pi, with no cancellation in
    // either tail when written as atan2. Boost's incomplete beta loses 1e-12 here for small t.
    if (df == 1)
        return std::atan2(1.0, t) / std::numbers::pi;
    const double p = bm::cdf(bm::complement(StudentsT(df), t));
    if (p >= Tiny)
        return p;
    return static_cast<double>(
        bm::cdf(bm::complement(bm::students_t_distribution<Wide, Policy>(df), Wide(t))));
}

// P(Z < z) of the standard normal, z >= 0: at least one half, where double keeps every digit.
double normalBelow(double z) { return bm::cdf(Normal(), z); }

// P(T < t) of Student's t with df degrees of freedom, t >= 0: at least one half. At one degree of
// freedom, the closed form of tTail on the other side: arctan2(1, -t)/pi.
double tBelow(double df, double t) {
    if (df == 1)
        return std::atan2(1.0, -t) / std::numbers::pi;
    return bm::cdf(StudentsT(df), t);
}

// P(F > ratio) for dfTop and dfBottom degrees of freedom, in the working type Real.
template <class Real> double fTail(double dfTop, double dfBottom, const Real& ratio) {
    using FisherF = bm::fisher_f_distribution<Real, Policy>;
    return static_cast<double>(bm::cdf(bm::complement(FisherF(Real(dfTop), Real(dfBottom)), ratio)));
}

// P(F > ratio), good to 2e-14 relative at every size and down to the smallest subnormal double.
// Boost's incomplete beta forms its prefix x^a y^b / B(a, b) from differences of numbers near a
// and a + 6 (its Lanczos shift), so it loses up to about a/3 units in the last place of the working
// type, a being the larger half degrees of freedom: in double, 6e-14 relative at df 3,000, 3e-11 at
// 10^6 and 4e-8 at 10^9 (0.49999999 for an exact 0.5). Measured against an independent quadrature
// at 40 digits over random dfs from 1 to 2^31 - 2 and tails from 0.5 down to 1e-300, each size
// therefore runs in the narrowest type that stays within 2e-14: double up to df 1,000 (1.6e-14 at
// most), x87 extended up to 10^6 (7e-15) and 113-bit software floating point beyond (below 1e-24;
// 16 million instructions at 10^6, a few ms where the window's own run takes 20 ms, and 200
// million at 2^31, where it takes seconds).
double fUpperTail(double dfTop, double dfBottom, double ratio) {
    const double most = std::max(dfTop, dfBottom);
    if (most <= 1000) {
        const double p = fTail<double>(dfTop, dfBottom, ratio);
        if (p >= Tiny)
            return p;
    }
    if (most <= 1e6)
        return fTail<Wide>(dfTop, dfBottom, Wide(ratio));
    return fTail<Quad>(dfTop, dfBottom, Quad(ratio));
}

// The standard deviations scaled by a common power of two that brings the larger one into [1, 2),
// so that squares, and the squares of variances in the Welch df, stay in the double range whatever
// the SDs' size. A power of two is exact, so wherever the plain values are normal doubles every
// answer is the same bit for bit; `exponent` undoes the scale on results of an SD's size. Between
// 2^-200 and 2^200 the plain values stay normal (a smaller SD whose square underflows there is below
// half a unit of the larger variance) and the scale is left out, sparing the common rows four calls.
struct ScaledSds {
    double sd1 = 0, sd2 = 0;
    int exponent = 0;
};

ScaledSds scaledSds(const RowInputs& row) {
    const double larger = std::max(std::fabs(row.sd1), std::fabs(row.sd2));
    if (!(larger > 0) || !std::isfinite(larger) || (larger >= 0x1p-200 && larger < 0x1p200))
        return {row.sd1, row.sd2, 0};
    const int e = std::ilogb(larger);
    return {std::ldexp(row.sd1, -e), std::ldexp(row.sd2, -e), e};
}

double scaledBack(double v, int exponent) { return exponent == 0 ? v : std::ldexp(v, exponent); }

} // namespace

std::optional<double> ProbFExact(const RowInputs& row) {
    if (row.knownSd || row.n1 < 2 || row.n2 < 2)
        return std::nullopt;
    const ScaledSds s = scaledSds(row);
    const double var1 = s.sd1 * s.sd1, var2 = s.sd2 * s.sd2;
    if (!std::isfinite(var1) || !std::isfinite(var2) || (row.sd1 == 0 && row.sd2 == 0))
        return std::nullopt;
    const bool oneOnTop = var1 > var2;
    const double top = oneOnTop ? var1 : var2, bottom = oneOnTop ? var2 : var1;
    const double dfTop = (oneOnTop ? row.n1 : row.n2) - 1.0, dfBottom = (oneOnTop ? row.n2 : row.n1) - 1.0;
    const double ratio = top / bottom; // as double arithmetic gives it, as R's pf receives it
    if (bottom >= DBL_MIN && std::isfinite(ratio))
        return fUpperTail(dfTop, dfBottom, ratio);
    const double sdBottom = oneOnTop ? s.sd2 : s.sd1, sdTop = oneOnTop ? s.sd1 : s.sd2;
    if (sdBottom == 0) // a zero variance against a positive one: the tail of an infinite ratio
        return 0.0;
    // The SDs differ by about 2^511 or more: the ratio leaves the double range, and with one or two
    // degrees of freedom below, its tail may still be a (subnormal) double.
    return fTail<Quad>(dfTop, dfBottom, Quad(sdTop) * Quad(sdTop) / (Quad(sdBottom) * Quad(sdBottom)));
}

const char* TestName(TestKind test) noexcept {
    switch (test) {
    case TestKind::Z:
        return "z";
    case TestKind::Pooled:
        return "pooled";
    case TestKind::Welch:
        return "welch";
    }
    return "";
}

Side SideOf(const RowInputs& row, double diff) {
    if (row.alternative)
        return *row.alternative;
    if (row.twoSided)
        return Side::TwoSided;
    return diff >= row.mu ? Side::Greater : Side::Less;
}

std::optional<TestKind> ChooseTest(const RowInputs& row, TestChoice choice,
                                   std::optional<double> probFExact) {
    if (row.knownSd)
        return TestKind::Z;
    if (row.sd1 == 0 && row.sd2 == 0)
        return std::nullopt;
    const bool oneValue = row.n1 < 2 || row.n2 < 2;
    switch (choice) {
    case TestChoice::Welch:
        return oneValue ? std::nullopt : std::optional(TestKind::Welch);
    case TestChoice::Pooled:
        return TestKind::Pooled;
    case TestChoice::Auto:
        break;
    }
    if (probFExact)
        return *probFExact > 0.025 ? TestKind::Pooled : TestKind::Welch;
    if (oneValue)
        return TestKind::Pooled;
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

    // se, the pooled SD and the statistic are computed from the scaled SDs (names ending in S) and
    // scaled back once.
    const ScaledSds s = scaledSds(row);
    const double n1 = row.n1, n2 = row.n2;
    const double var1 = s.sd1 * s.sd1, var2 = s.sd2 * s.sd2;
    double seS = 0, df = 0, pooledSdS = 0;
    if (*test != TestKind::Z && row.n1 + std::int64_t{row.n2} > 2)
        pooledSdS = std::sqrt(((n1 - 1) * var1 + (n2 - 1) * var2) / (n1 + n2 - 2));

    switch (*test) {
    case TestKind::Z:
        seS = std::sqrt(var1 / n1 + var2 / n2);
        break;
    case TestKind::Pooled:
        df = n1 + n2 - 2;
        if (df < 1)
            return a;
        seS = pooledSdS * std::sqrt(1 / n1 + 1 / n2);
        break;
    case TestKind::Welch: {
        if (row.n1 < 2 || row.n2 < 2)
            return a;
        const double a1 = var1 / n1, a2 = var2 / n2;
        seS = std::sqrt(a1 + a2);
        df = (a1 + a2) * (a1 + a2) / (a1 * a1 / (n1 - 1) + a2 * a2 / (n2 - 1));
        break;
    }
    }
    if (!(seS > 0) || !std::isfinite(seS) || !std::isfinite(df))
        return a;
    a.test = test;
    const double se = scaledBack(seS, s.exponent);
    // The statistic keeps its sign: a side stated in advance may look away from the observed
    // difference. Its numerator is (mean1 - mean2) - mu, as R's t.test forms it.
    const double statistic = scaledBack((diff - row.mu) / seS, -s.exponent);
    const Side side = SideOf(row, diff);
    const bool twoSided = side == Side::TwoSided;
    const double tail = twoSided ? row.level / 2 : row.level;
    // The tail beyond |statistic| on the side looked at; where the side looks away from the statistic,
    // the rest of the distribution, above one half.
    const bool away = (side == Side::Greater && statistic < 0) || (side == Side::Less && statistic > 0);
    const double z = std::fabs(statistic);
    double point = 0;
    if (*test == TestKind::Z) {
        const double p = away ? normalBelow(z) : normalTail(z);
        a.pExact = finite(twoSided ? 2 * p : p);
        point = normalPoint(tail);
    } else {
        a.dfExact = df;
        const double p = away ? tBelow(df, z) : tTail(df, z);
        a.pExact = finite(twoSided ? 2 * p : p);
        point = tPoint(df, tail);
        const double nu = n1 + n2 - 2;
        if (nu >= 2 && pooledSdS > 0 && std::isfinite(pooledSdS))
            a.hedgesG = finite(scaledBack(diff / pooledSdS, -s.exponent) * hedgesCorrection(nu));
    }
    if (a.pExact)
        a.rejectedExact = *a.pExact < row.level;
    if (!std::isfinite(se))
        return a; // beyond the double range: no se and no interval
    a.se = se;
    // A one-sided interval is bounded on the side the test looks, at 1 - level, so that it excludes mu
    // exactly when p_exact < level.
    constexpr double inf = std::numeric_limits<double>::infinity();
    a.ciLow = side != Side::Less ? finite(diff - point * se) : -inf;
    a.ciHigh = side != Side::Greater ? finite(diff + point * se) : inf;
    return a;
}

} // namespace meandiff::batch
