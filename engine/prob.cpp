#include "engine/prob.h"

#include "engine/fparith.h"

#include <utility>

namespace meandiff {
namespace {

using fp::Ext;

// The extended values nearest to 2*pi and pi.
constexpr Ext TwoPi = 6.283185307179586476925286766559005768L;
constexpr Ext Pi = 3.141592653589793238462643383279502884L;

// Loop counters and the factors k - 1, k + m - 2 and k + n - 2 reach 2^31 + 1 and more for
// degrees of freedom near 2^31 - 1, so they are 64-bit; every value converts exactly to extended.
using Counter = std::int64_t;

Ext ext(Counter k) { return static_cast<Ext>(k); }

bool isOdd(std::int32_t v) { return (v & 1) != 0; }

} // namespace

long double NormalProb(long double x) {
    // Phi(x) - 1/2 = phi(x) * (x + x^3/3 + x^5/(3*5) + ...), summed until the sum stops changing.
    const Ext q = fp::mul(x, x);
    Ext s = fp::div(x, fp::sqrt(fp::mul(fp::exp(q), TwoPi)));
    Ext term = s;
    Counter k = 3;
    if (term > 0) {
        // The terms are bounded by the sum itself (at most 0.5), so nothing here can fail.
        Ext prev;
        do {
            prev = s;
            term = term * q / ext(k);
            s = s + term;
            k += 2;
        } while (!(s == prev || s > 0.5L));
    }
    return s > 0.5L ? 0.5L : s;
}

long double TProb(std::int32_t df, long double t) {
    // Finite series in theta = arctan(t / sqrt(df)): a = cos^2(theta), sqrt(1 - a) = sin(theta).
    const Ext a = fp::div(1, fp::add(fp::div(fp::mul(t, t), df), 1));
    Counter k = isOdd(df) ? 3 : 2;
    Ext s = 0;
    Ext term = fp::sqrt(1 - a);
    // 0 <= a <= 1 and k >= 2: the terms only shrink.
    for (; k <= df; k += 2) {
        s = s + term;
        term = ext(k - 1) * term * a / ext(k);
    }
    if (isOdd(df)) {
        const Ext c = fp::sqrt(a) * s;
        const Ext theta = std::atan(fp::div(t, fp::sqrt(df)));
        s = (theta + c) / Pi;
    } else {
        s = s / 2;
    }
    return s > 0.5L ? 0.5L : s;
}

long double FProb(std::int32_t df1, std::int32_t df2, long double f) {
    std::int32_t m = df1;
    std::int32_t n = df2;
    Ext x = fp::div(1, fp::add(fp::div(fp::mul(m, f), n), 1)); // n / (n + m*f)
    Ext y = 1 - x;                                             // m*f / (n + m*f)
    Ext p;

    if (isOdd(m) && isOdd(n)) {
        Ext theta = std::atan(fp::sqrt(fp::div(n, fp::mul(m, f))));
        Ext term = fp::sqrt(y * x);
        for (Counter k = 3; k <= m; k += 2) {
            theta = theta + term;
            term = ext(k - 1) * term * y / ext(k);
        }
        term = static_cast<Ext>(m) * term;
        for (Counter k = 3; k <= n; k += 2) {
            theta = theta - term;
            term = ext(k + m - 2) * term * x / ext(k);
        }
        p = 1 - theta * 2 / Pi;
    } else {
        // With m odd (so n even) the same sum for 1/f with the degrees of freedom exchanged is
        // already the lower tail of the requested distribution: no complement is taken then.
        const bool exchanged = isOdd(m);
        if (exchanged) {
            std::swap(x, y);
            std::swap(m, n);
        }
        // x^(n/2) may underflow to 0 for a huge f: every later term is then 0, and that is no error.
        Ext s = fp::exp(fp::ln(x) * (static_cast<Ext>(n) / 2));
        Ext term = s;
        for (Counter k = 2; k < m; k += 2) {
            term = ext(k + n - 2) * term * y / ext(k);
            s = s + term;
        }
        if (!exchanged)
            s = 1 - s;
        p = s;
    }

    if (p < 0)
        return 0;
    if (p > 1)
        return 1;
    return p;
}

} // namespace meandiff
