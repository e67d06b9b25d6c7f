#include "engine/prob.h"

#include "engine/fparith.h"
#include "engine/runcontrol.h"

#include <algorithm>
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

// Why a sum may stop before its last term.
//
// Each term of the finite sums is the one before it times c/k * r, where 0 <= r <= 1 and the
// integer c is k - 1, k + m - 2 or k + n - 2; the product is rounded three times. Once the exact
// factor is below 1 - 2^-33, the computed term is no larger than the one before it: three roundings
// move a normal result by less than 2^-62 of itself, and an underflowing one by less than the
// smallest subnormal, which cannot lift a multiple of that unit above the term it came from.
// The factor (k - 1)/k * r never exceeds 1 - 1/k, and for k + n - 2 with n >= 2 it only falls as k
// grows, so once below the margin it stays there: from then on the terms only shrink. If adding
// (or subtracting) the next term then leaves the sum s unchanged, the exact result with any later,
// smaller term lies between s and that sum, and rounding to nearest is monotone, so it rounds to s
// too. Nothing after that point can change the sum, and stopping there gives the full loop's result
// bit for bit.
//
// The check, and the run control's checkpoint, come between blocks of terms, so the loop over one
// block is exactly the plain loop.
constexpr Counter BlockTerms = 4096;
constexpr Ext PeakMargin = 1 - 0x1p-32L; // below 1 - 2^-33 after the check's own two roundings

// Whether the factor c/k * r, and so every later one, is below the margin.
bool pastPeak(Counter c, Ext r, Counter k) { return ext(c) * r <= ext(k) * PeakMargin; }

// The last k of the block that starts at k, for a loop that runs while k <= last.
Counter blockEnd(Counter k, Counter last) { return std::min(last, k + 2 * (BlockTerms - 1)); }

// Passes of a loop from k to last in steps of 2.
Counter passes(Counter k, Counter last) { return k <= last ? (last - k) / 2 + 1 : 0; }

void checkpoint(RunControl* control, Counter terms) {
    if (control)
        control->checkpoint(terms);
}

void skip(RunControl* control, Counter terms) {
    if (control)
        control->skip(terms);
}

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

long double TProb(std::int32_t df, long double t, RunControl* control) {
    // Finite series in theta = arctan(t / sqrt(df)): a = cos^2(theta), sqrt(1 - a) = sin(theta).
    const Ext a = fp::div(1, fp::add(fp::div(fp::mul(t, t), df), 1));
    Counter k = isOdd(df) ? 3 : 2;
    Ext s = 0;
    Ext term = fp::sqrt(1 - a);
    // 0 <= a <= 1 and k >= 2: the terms only shrink, from the first one on.
    while (k <= df) {
        const Counter first = k;
        for (const Counter last = blockEnd(k, df); k <= last; k += 2) {
            s = s + term;
            term = ext(k - 1) * term * a / ext(k);
        }
        checkpoint(control, passes(first, k - 2));
        if (k <= df && s + term == s) {
            skip(control, passes(k, df));
            break;
        }
    }
    if (isOdd(df)) {
        const Ext c = fp::sqrt(a) * s;
        const Ext theta = fp::atan(fp::div(t, fp::sqrt(df)));
        s = (theta + c) / Pi;
    } else {
        s = s / 2;
    }
    return s > 0.5L ? 0.5L : s;
}

long double FProb(std::int32_t df1, std::int32_t df2, long double f, RunControl* control) {
    std::int32_t m = df1;
    std::int32_t n = df2;
    Ext x = fp::div(1, fp::add(fp::div(fp::mul(m, f), n), 1)); // n / (n + m*f)
    Ext y = 1 - x;                                             // m*f / (n + m*f)
    Ext p;

    if (isOdd(m) && isOdd(n)) {
        Ext theta = fp::atan(fp::sqrt(fp::div(n, fp::mul(m, f))));
        Ext term = fp::sqrt(y * x);
        // The term this loop ends with starts the next one, so it always runs to its end.
        for (Counter k = 3; k <= m;) {
            const Counter first = k;
            for (const Counter last = blockEnd(k, m); k <= last; k += 2) {
                theta = theta + term;
                term = ext(k - 1) * term * y / ext(k);
            }
            checkpoint(control, passes(first, k - 2));
        }
        term = static_cast<Ext>(m) * term;
        // These terms grow while (k + m - 2) * x > k, then only shrink.
        for (Counter k = 3; k <= n;) {
            const Counter first = k;
            for (const Counter last = blockEnd(k, n); k <= last; k += 2) {
                theta = theta - term;
                term = ext(k + m - 2) * term * x / ext(k);
            }
            checkpoint(control, passes(first, k - 2));
            if (k <= n && pastPeak(k + m - 2, x, k) && theta - term == theta) {
                skip(control, passes(k, n));
                break;
            }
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
        // These terms grow while (k + n - 2) * y > k, then only shrink. Here a term is made before
        // it is added, so the check makes the next one exactly as the loop would.
        for (Counter k = 2; k < m;) {
            const Counter first = k;
            for (const Counter last = blockEnd(k, m - 1); k <= last; k += 2) {
                term = ext(k + n - 2) * term * y / ext(k);
                s = s + term;
            }
            checkpoint(control, passes(first, k - 2));
            if (k < m && pastPeak(k + n - 2, y, k)) {
                const Ext next = ext(k + n - 2) * term * y / ext(k);
                if (s + next == s) {
                    skip(control, passes(k, m - 1));
                    break;
                }
            }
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

std::int64_t TProbTerms(std::int32_t df) { return passes(isOdd(df) ? 3 : 2, df); }

std::int64_t FProbTerms(std::int32_t df1, std::int32_t df2) {
    if (isOdd(df1) && isOdd(df2))
        return passes(3, df1) + passes(3, df2);
    return passes(2, (isOdd(df1) ? df2 : df1) - 1);
}

} // namespace meandiff
