#include "engine/stats/prob.h"

#include "engine/ext80/termstep.h"
#include "engine/stats/fparith.h"
#include "engine/stats/runcontrol.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace meandiff {
namespace {

using fp::Ext;

// The extended values nearest to 2*pi and pi, by their encodings: 0xC90FDAA22168C235 * 2^-61 and
// * 2^-62 (pi * 2^62 = 0xC90FDAA22168C234.C4C6628B..., rounded up at the 64th bit).
const Ext TwoPi = fp::fromBits(fp::encode(false, fp::Bias + 2, 0xC90FDAA22168C235u));
const Ext Pi = fp::fromBits(fp::encode(false, fp::Bias + 1, 0xC90FDAA22168C235u));

// Loop counters and the factors k - 1, k + m - 2 and k + n - 2 reach 2^31 + 1 and more for
// degrees of freedom near 2^31 - 1, so they are 64-bit; every value converts exactly to extended.
using Counter = std::int64_t;

Ext ext(Counter k) { return static_cast<Ext>(k); }

// The step from one term of the t and F sums to the next, c * term * r / k (engine/ext80/termstep.h),
// and what dividing by k takes apart, which a loop makes a step ahead.
using fp::Divisor;
using fp::nextTerm;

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
const Ext PeakMargin = 1 - Ext(0x1p-32); // below 1 - 2^-33 after the check's own two roundings

// Whether the factor c/k * r, and so every later one, is below the margin.
bool pastPeak(Counter c, Ext r, Counter k) { return ext(c) * r <= ext(k) * PeakMargin; }

// The last k of the block that starts at k, for a loop that runs while k <= last.
Counter blockEnd(Counter k, Counter last) { return std::min(last, k + 2 * (BlockTerms - 1)); }

// Passes of a loop from k to last in steps of 2.
Counter passes(Counter k, Counter last) { return k <= last ? (last - k) / 2 + 1 : 0; }

// A sum and its latest term, as a loop over terms carries them.
struct Series {
    Ext sum;
    Ext term;
};

// What a loop over terms does with its sum: adds each term to it, or subtracts it, before making the
// next (the t sum, the both-odd F sums); adds each new term once made (the even F sum); or leaves it
// alone (a scaled term is left out of it).
enum class Take { AddFirst, SubtractFirst, AddNew, Nothing };

// The loop over the terms for k = first, first + 2, ... up to last, each next term being
// (k + offset) * term * r / k.
template <Take take> Series termLoop(Series v, Ext r, Counter offset, Counter first, Counter last) {
    Divisor divisor(first);
    for (Counter k = first; k <= last; k += 2) {
        // The next step's divisor first: it waits for nothing, and this step's division for it.
        const Divisor next(k + 2);
        if constexpr (take == Take::AddFirst)
            v.sum = v.sum + v.term;
        else if constexpr (take == Take::SubtractFirst)
            v.sum = v.sum - v.term;
        v.term = nextTerm(k + offset, v.term, r, divisor);
        if constexpr (take == Take::AddNew)
            v.sum = v.sum + v.term;
        divisor = next;
    }
    return v;
}

// The loops over terms, all in one function of their own that the sums call once per block or
// sub-block. A WebAssembly engine puts its optimised translation of a function in place between
// calls, never during one: a loop inside the function that runs a whole sum in one call would keep
// the first, quick translation to its end. One function for every sum, because the WebAssembly
// optimiser folds a function called from one place back into its caller. And the values here are
// the loop's own, never in memory another function sees, so the optimised loop keeps them in
// registers.
[[gnu::noinline]] Series runBlock(Take take, Series v, Ext r, Counter offset, Counter first, Counter last) {
    switch (take) {
    case Take::AddFirst:
        return termLoop<Take::AddFirst>(v, r, offset, first, last);
    case Take::SubtractFirst:
        return termLoop<Take::SubtractFirst>(v, r, offset, first, last);
    case Take::AddNew:
        return termLoop<Take::AddNew>(v, r, offset, first, last);
    case Take::Nothing:
        break;
    }
    return termLoop<Take::Nothing>(v, r, offset, first, last);
}

// runBlock from k to last, with k moved on past last as a for loop leaves it.
void runTerms(Take take, Ext& sum, Ext& term, Ext r, Counter offset, Counter& k, Counter last) {
    const Series v = runBlock(take, {sum, term}, r, offset, k, last);
    sum = v.sum;
    term = v.term;
    k += 2 * passes(k, last);
}

// Sums whose terms leave the extended range.
//
// A term of the F sums can fall far below the smallest normal extended value (2^-16382) and, in
// the both-odd sum, grow back to order 1; the start x^(n/2) of the even sum underflows once n is a
// few ten thousand. So a term, and the sum it builds where both share one scale, is carried as
// value * 2^scale wherever the plain value would leave the normal range. The operations and their
// order stay those of the plain series: multiplying or dividing a normal value by a factor, or adding
// two values of one scale, gives the plain result times 2^scale exactly as long as both the plain
// and the scaled values are normal, and a rescale by a power of two between normal values is exact.
// So wherever the plain series stays normal the result is the same bit for bit, and where it would
// have underflowed it is the value of the series itself.
//
// The scale is looked at between sub-blocks of terms, never per term. One step multiplies a term by
// c/k * r with 0 <= r <= 1 and c <= k + 2^31: never by more than 2^30 (k >= 2). Within the caller's
// domain (f >= 1) a shrinking step of the first both-odd sum divides by less than 2^33: its factor
// (k - 1)/k * y has y = m*f / (n + m*f) >= 1/(n + 1) > 2^-31.2. Over a sub-block of 128 terms a
// value thus moves by less than 2^±4240, so a scaled value kept within 2^±8192 at the sub-block's
// start stays normal to its end. The only faster fall is the both-odd second sum past its peak
// (x as small as 2^-1056); there a scaled term can no longer reach the sum, and losing it loses
// nothing.
using Scale = std::int64_t;
constexpr Counter SubBlockTerms = 128;
constexpr int ScaledRange = 8192;

// The last k of the sub-block that starts at k, within a block that ends at last.
Counter subBlockEnd(Counter k, Counter last) { return std::min(last, k + 2 * (SubBlockTerms - 1)); }

// Brings a scaled value v (with the values that share its scale) back to [1, 2) once it has left
// 2^±ScaledRange. Zero stays as it is.
template <typename... Shared> void keepInRange(Ext& v, Scale& scale, Shared&... shared) {
    if (v == 0)
        return;
    const int e = fp::exponentOf(v);
    if (e < -ScaledRange || e > ScaledRange) {
        v = fp::scaleBy(v, -e);
        ((shared = fp::scaleBy(shared, -e)), ...);
        scale += e;
    }
}

// The value v * 2^scale, rounded once if it leaves the normal range. A scale beyond twice the
// exponent range gives the same 0 or overflow as the scale itself.
Ext unscaled(Ext v, Scale scale) {
    constexpr Scale limit = 2 * (fp::MaxExponent - fp::MinNormalExponent);
    return fp::scaleBy(v, static_cast<int>(std::clamp(scale, -limit, limit)));
}

// x^(n/2) for 0 < x <= 1 and n >= 1, as a value in [1, 2) and its scale, where exp(ln(x) * n/2)
// would underflow. Not through the logarithm: near n = 2^31 the rounding of ln(x) * n/2 alone is half
// a unit of about 2^30, a relative error of 2^-35 in the power. Instead x^n is formed by binary
// powering with 128-bit significands, truncating each product: a relative error of at most 2^-127
// made at the partial power x^j reaches x^n multiplied by n/j, and the partial powers at least double
// from step to step, so x^n is within 4n * 2^-127 < 2^-94 of its value. Its square root is then
// rounded to 64 bits. All in integers: the same bits wherever it runs.
using fp::wide::U128;
using fp::wide::Wide;

struct ScaledValue {
    Ext value;
    Scale scale;
};

ScaledValue halfPower(Ext x, std::int32_t n) {
    const fp::ExtBits bits = fp::bitsOf(x);
    const int shift = std::countl_zero(bits.significand); // 0 unless x is subnormal
    const Wide base{U128{bits.significand << shift} << 64, fp::placeExponent(fp::fieldOf(bits)) - shift};
    const auto power = static_cast<std::uint32_t>(n);
    Wide r = base;
    for (int i = std::bit_width(power) - 2; i >= 0; --i) {
        r = r * r;
        if ((power >> i) & 1)
            r = r * base;
    }
    // r = sig * 2^q; halve an odd q first (its dropped bit is 2^-127 of the value).
    std::int64_t q = r.exp - 127;
    U128 sig = r.sig;
    if (q & 1) {
        sig >>= 1;
        q += 1;
    }
    U128 remainder;
    std::uint64_t root = fp::wide::squareRoot(sig, remainder); // sig in [2^126, 2^128)
    Scale scale = q / 2 + 63;
    // To nearest: (root + 1/2)^2 = root^2 + root + 1/4 never equals the integer sig.
    if (remainder > root) {
        if (++root == 0) {
            root = std::uint64_t{1} << 63;
            scale += 1;
        }
    }
    return {fp::fromBits(fp::encode(false, fp::Bias, root)), scale}; // root * 2^-63, in [1, 2)
}

void checkpoint(RunControl* control, Counter terms) {
    if (control)
        control->checkpoint(terms);
}

void skip(RunControl* control, Counter terms) {
    if (control)
        control->skip(terms);
}

} // namespace

Ext NormalProb(Ext x) {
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
        } while (!(s == prev || s > 0.5));
    }
    return s > 0.5 ? 0.5 : s;
}

Ext TProb(std::int32_t df, Ext t, RunControl* control) {
    // Finite series in theta = arctan(t / sqrt(df)): a = cos^2(theta), sqrt(1 - a) = sin(theta).
    const Ext a = fp::div(1, fp::add(fp::div(fp::mul(t, t), df), 1));
    Counter k = isOdd(df) ? 3 : 2;
    Ext s = 0;
    Ext term = fp::sqrt(1 - a);
    // 0 <= a <= 1 and k >= 2: the terms only shrink, from the first one on.
    while (k <= df) {
        const Counter first = k;
        runTerms(Take::AddFirst, s, term, a, -1, k, blockEnd(k, df));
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
    return s > 0.5 ? 0.5 : s;
}

Ext FProb(std::int32_t df1, std::int32_t df2, Ext f, RunControl* control) {
    std::int32_t m = df1;
    std::int32_t n = df2;
    Ext x = fp::div(1, fp::add(fp::div(fp::mul(m, f), n), 1)); // n / (n + m*f)
    Ext y = 1 - x;                                             // m*f / (n + m*f)
    Ext p;

    if (isOdd(m) && isOdd(n)) {
        Ext theta = fp::atan(fp::sqrt(fp::div(n, fp::mul(m, f))));
        Ext term = fp::sqrt(y * x);
        // The first sum's terms only shrink, like y^(k/2). Once one is below 2^-ScaledRange at a
        // sub-block's start it is carried scaled and left out of theta. That is exact: within the
        // sub-blocks that follow, a true term stays below 2^-ScaledRange * 2^3840 (see above) and
        // below half a unit in the last place of theta, which is at least arctan of
        // sqrt(n / (m*f)) > 2^-529 for any double f and only grows here, so adding it would leave
        // theta as it is. theta's size is checked all the same, since f is not bound to a double.
        bool scaled = false;
        Scale scale = 0;
        // The term this loop ends with starts the next one, so it always runs to its end.
        for (Counter k = 3; k <= m;) {
            const Counter first = k;
            for (const Counter blockLast = blockEnd(k, m); k <= blockLast;) {
                const Counter last = subBlockEnd(k, blockLast);
                if (!scaled && fp::exponentOf(term) < -ScaledRange &&
                    fp::exponentOf(theta) > -ScaledRange / 2)
                    scaled = true;
                if (scaled) {
                    keepInRange(term, scale);
                    runTerms(Take::Nothing, theta, term, y, -1, k, last);
                } else {
                    runTerms(Take::AddFirst, theta, term, y, -1, k, last);
                }
            }
            checkpoint(control, passes(first, k - 2));
        }
        term = static_cast<Ext>(m) * term;
        // These terms grow while (k + m - 2) * x > k, then only shrink. A scaled term left out of
        // theta stays so until it is back above 2^-ScaledRange at a sub-block's start; theta has not
        // moved since it was scaled, so the bound above still makes leaving it out exact. Unscaled,
        // it is the plain term, and the plain operations take over for good.
        for (Counter k = 3; k <= n;) {
            const Counter first = k;
            for (const Counter blockLast = blockEnd(k, n); k <= blockLast;) {
                const Counter last = subBlockEnd(k, blockLast);
                if (scaled) {
                    if (term != 0 && fp::exponentOf(term) + scale >= -ScaledRange) {
                        term = unscaled(term, scale);
                        scaled = false;
                    } else {
                        keepInRange(term, scale);
                    }
                }
                if (scaled)
                    runTerms(Take::Nothing, theta, term, x, m - 2, k, last);
                else
                    runTerms(Take::SubtractFirst, theta, term, x, m - 2, k, last);
            }
            checkpoint(control, passes(first, k - 2));
            // Past the peak a scaled term, and every later one, is too small to reach theta.
            if (k <= n && pastPeak(k + m - 2, x, k) && (scaled || theta - term == theta)) {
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
        // s and term share one scale. The plain start x^(n/2) wherever it is normal; where it would
        // underflow, the same power formed apart, already scaled.
        Ext s = fp::exp(fp::ln(x) * (static_cast<Ext>(n) / 2));
        Scale scale = 0;
        if (s == 0 || fp::exponentOf(s) < fp::MinNormalExponent) {
            const ScaledValue start = halfPower(x, n);
            s = start.value;
            scale = start.scale;
        }
        Ext term = s;
        // These terms grow while (k + n - 2) * y > k, then only shrink. Here a term is made before
        // it is added, so the check makes the next one exactly as the loop would. s is the larger of
        // the two and keeps the scale in range: while the terms grow, s is at most k/2 terms no
        // larger than the latest, so term >= s * 2^-30; past the peak a term far below s can no
        // longer change it, and its falling out of range loses nothing.
        for (Counter k = 2; k < m;) {
            const Counter first = k;
            for (const Counter blockLast = blockEnd(k, m - 1); k <= blockLast;) {
                keepInRange(s, scale, term);
                runTerms(Take::AddNew, s, term, y, n - 2, k, subBlockEnd(k, blockLast));
            }
            checkpoint(control, passes(first, k - 2));
            if (k < m && pastPeak(k + n - 2, y, k)) {
                const Ext next = nextTerm(k + n - 2, term, y, Divisor(k));
                if (s + next == s) {
                    skip(control, passes(k, m - 1));
                    break;
                }
            }
        }
        s = unscaled(s, scale);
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
