#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/nat.h"

#include <cstddef>

// The accurate evaluations of exp, ln and atan, for the arguments whose fast evaluation lies too
// close to a rounding boundary: Ziv's strategy in fixed point of w fractional bits, from 256 bits
// on and doubled until the rounding is certain. The exact result of each function is irrational
// for every argument that reaches here (Lindemann: e^x for x != 0, ln x for x != 1 and atan x for
// x != 0 are transcendental), so it is never a midpoint and some precision always decides.
//
// Nothing here is fast or clever: plain series on the engine's natural numbers (nat.h), every constant
// computed at the precision at hand, each operation flooring. Every quantity carries a bound on its
// error in units of 2^-w, stated and summed beside the code; the bounds are loose on purpose.
namespace meandiff::fp::crmath {
namespace {

// A signed fixed-point value: magnitude and sign.
struct Signed {
    Nat magnitude;
    bool negative = false;
};

Signed operator+(const Signed& a, const Signed& b) {
    if (a.negative == b.negative)
        return {a.magnitude + b.magnitude, a.negative};
    if (a.magnitude < b.magnitude)
        return {b.magnitude - a.magnitude, b.negative};
    return {a.magnitude - b.magnitude, a.negative};
}

Signed negated(Signed a) {
    a.negative = !a.negative;
    return a;
}

// A fixed-point approximation with w fractional bits and its error bound in units of 2^-w.
struct Approx {
    Signed value;
    u64 error;
};

// ln 2 = sum 1/(k 2^k), k >= 1. Each term floor(2^(w-k)/k) is under 1 unit low, and the terms past
// k = w add under 1 unit: at most w + 1 units low.
Approx ln2(long w) {
    Nat sum;
    for (long k = 1; k <= w; ++k)
        sum = sum + Nat::power2(w - k) / static_cast<u64>(k);
    return {{sum, false}, static_cast<u64>(w) + 1};
}

// atan(1/m) = sum (-1)^n / ((2n+1) m^(2n+1)) for an integer m >= 2. The powers p_n, each the one
// before floored through a division by m^2, stay within 4/3 units; a term floor(p_n/(2n+1)) within
// 2; what the loop leaves out once p_n reaches 0 is below 2 units.
Approx atanInverse(u64 m, long w) {
    Signed sum;
    u64 error = 2;
    Nat p = Nat::power2(w) / m;
    for (u64 n = 0; !p.isZero(); ++n) {
        sum = sum + Signed{p / (2 * n + 1), n % 2 == 1};
        error += 2;
        p = p / (m * m);
    }
    return {sum, error};
}

// pi/2 = 8 atan(1/5) - 2 atan(1/239).
Approx halfPi(long w) {
    const Approx a = atanInverse(5, w), b = atanInverse(239, w);
    return {{a.value.magnitude * 8 - b.value.magnitude * 2, false}, 8 * a.error + 2 * b.error};
}

// sum over n of sign^n * v^(2n+1)/(2n+1) for |v| <= 1/3 given within inputError units: atan v with
// alternating signs, atanh v without. With v^2 floored (within 1 + 2/3 inputError units) each power
// stays within inputError + 2 units of v^(2n+1) and each term within inputError + 3; the rest past
// the last non-zero power is below 2 (inputError + 3) units. The whole is within
// (2 + terms) (inputError + 3) units of the series at the exact v.
Approx oddSeries(const Nat& v, u64 inputError, bool alternating, long w) {
    const Nat v2 = (v * v) >> w;
    Signed sum{v, false};
    u64 terms = 0;
    Nat p = v;
    for (u64 n = 1;; ++n) {
        p = (p * v2) >> w;
        if (p.isZero())
            break;
        sum = sum + Signed{p / (2 * n + 1), alternating && n % 2 == 1};
        ++terms;
    }
    return {sum, (terms + 3) * (inputError + 3)};
}

// e^x at w bits: x = M ln 2 + rho with |rho| <= ln(2)/2, e^x = 2^M e^rho, and e^rho by its series.
Approx expAt(bool negative, Normal x, long w, long& exp2) {
    // |x| = S * 2^(exponent - 63), exact in Q(w) since exponent >= -65 and w >= 256.
    const Nat xq = Nat(x.significand) << (w + x.exponent - 63);
    const Approx l = ln2(w);
    const Nat m = (xq + (l.value.magnitude >> 1)) / l.value.magnitude; // below 2^15
    const Signed rho = Signed{xq, false} + negated(Signed{l.value.magnitude * m, false});
    // ln 2 is at most w + 1 units low, so rho is within M (w + 1) units of |x| - M ln 2.
    const u64 rhoError = m.low64() * l.error;

    // e^r with r = +-rho, |r| < 0.35: a term r^k/k!, floored twice from the one before, stays within
    // 3.1 units; the rest past the last non-zero term is below 8 units; rho's error moves e^r by at
    // most e^0.35 < 2 times itself.
    const bool rNegative = rho.negative != negative;
    Signed sum{Nat::power2(w), false};
    u64 terms = 0;
    Nat term = Nat::power2(w);
    for (u64 k = 1;; ++k) {
        term = ((term * rho.magnitude) >> w) / k;
        if (term.isZero())
            break;
        sum = sum + Signed{term, rNegative && k % 2 == 1};
        ++terms;
    }
    const long power = static_cast<long>(m.low64());
    exp2 = (negative ? -power : power) - w;
    return {sum, 4 * terms + 8 + 2 * rhoError};
}

// ln x at w bits: x = 2^k m' with m' in [0.707, 1.415), ln m' = 2 atanh((m' - 1)/(m' + 1)).
Approx lnAt(Normal x, long w) {
    const bool halve = x.significand > 0xB504F333F9DE6484; // m > sqrt 2: take m/2
    const long k = halve ? x.exponent + 1 : x.exponent;
    const Nat mq = Nat(x.significand) << (w - (halve ? 64 : 63)); // m' in Q(w), exact
    const Nat one = Nat::power2(w);
    const bool below = mq < one;
    // z = (m' - 1)/(m' + 1), |z| <= 0.172, floored: within 1 unit.
    const Nat z = ((below ? one - mq : mq - one) << w) / (mq + one);
    const Approx series = oddSeries(z, 1, false, w);
    Approx result{{series.value.magnitude * 2, below}, 2 * series.error};
    if (k != 0) {
        const u64 kAbs = k < 0 ? static_cast<u64>(-k) : static_cast<u64>(k);
        const Approx l = ln2(w);
        result.value = result.value + Signed{l.value.magnitude * kAbs, k < 0};
        result.error += kAbs * l.error;
    }
    return result;
}

// atan x at w bits, for 2^-32 <= |x| < 2^65: with y = x or 1/x in [0, 1], atan y by its series,
// directly for y <= 1/4 and otherwise as atan(1/2) + atan((y - 1/2)/(1 + y/2)).
Approx atanAt(bool negative, Normal x, long w) {
    const Nat xq = Nat(x.significand) << (w + x.exponent - 63); // exact: exponent >= -32
    const Nat one = Nat::power2(w);
    const bool inverse = xq > one;
    const Nat y = inverse ? Nat::power2(2 * w) / xq : xq; // 1/x floored: within 1 unit
    const u64 yError = inverse ? 1 : 0;
    Approx result;
    if (!(y > one >> 2)) {
        result = oddSeries(y, yError, true, w);
    } else {
        // v = (y - 1/2)/(1 + y/2) in (-0.23, 1/3], its slope in y below 1, y/2 floored (half a unit,
        // moving v by under 1/6), the division floored: within yError + 2 units.
        const Nat half = one >> 1;
        const bool vNegative = y < half;
        const Nat v = ((vNegative ? half - y : y - half) << w) / (one + (y >> 1));
        const Approx series = oddSeries(v, yError + 2, true, w);
        const Approx atanHalf = atanInverse(2, w);
        result = {atanHalf.value + Signed{series.value.magnitude, series.value.negative != vNegative},
                  atanHalf.error + series.error};
    }
    if (inverse) {
        const Approx quarterTurn = halfPi(w);
        result = {quarterTurn.value + negated(result.value), quarterTurn.error + result.error};
    }
    if (negative)
        result.value = negated(result.value);
    return result;
}

// Rounds value * 2^exp2, known within error units of 2^exp2, to extended; nothing when a midpoint
// lies within the error or too few bits are known. With force, rounds the approximation itself.
std::optional<ExtBits> roundWide(const Signed& value, long exp2, u64 error, bool force = false) {
    const Nat& v = value.magnitude;
    const long length = v.bitLength();
    if (length == 0)
        return std::nullopt;
    const long biased = exp2 + length - 1 + Bias;
    const long drop = length - 64 + (biased > 0 ? 0 : 1 - biased);
    if (drop < 2)
        return std::nullopt;
    const Nat low = v.lowBits(drop), half = Nat::power2(drop - 1);
    bool up;
    if (force)
        up = low > half;
    else if (low > half + Nat(error))
        up = true;
    else if (low + Nat(error) < half)
        up = false;
    else
        return std::nullopt;
    return pack(value.negative, biased, u128{(v >> drop).low64()} + (up ? 1 : 0));
}

constexpr long FirstPrecision = 256;
// Far beyond any need: the hardest extended cases of these functions ask for about 64 + 64 + 30 bits.
// Should a bug ever let the loop get this far, it gives the nearest value of its last approximation.
constexpr long LastPrecision = 8192;

template <typename Evaluate> ExtBits ziv(Evaluate evaluate) {
    for (long w = FirstPrecision;; w *= 2) {
        long exp2 = -w;
        const Approx a = evaluate(w, exp2);
        if (const auto r = roundWide(a.value, exp2, a.error, w >= LastPrecision))
            return *r;
    }
}

} // namespace

ExtBits expAccurate(bool negative, Normal x) {
    return ziv([&](long w, long& exp2) { return expAt(negative, x, w, exp2); });
}

ExtBits lnAccurate(Normal x) {
    return ziv([&](long w, long&) { return lnAt(x, w); });
}

ExtBits atanAccurate(bool negative, Normal x) {
    return ziv([&](long w, long&) { return atanAt(negative, x, w); });
}

} // namespace meandiff::fp::crmath
