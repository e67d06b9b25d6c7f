#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/crmath/crmathtables.h"
#include "engine/ext80/crmath/multiword.h"

#include <array>
#include <bit>
#include <cstddef>

// The arctangent, correctly rounded (crmath.h).
//
// Special arguments, settled before any evaluation: NaNs as the arithmetic gives them back; zeros
// and |x| < 2^-32 come back as they are (atan x lies within x^2/3 < 2^-65.58 of x, relative);
// |x| >= 2^65 gives +-pi/2 rounded (pi/2 - atan x < 2^-65 lies nearer than the midpoint below).
//
// Fast evaluation: |x| < 2^-7 by the series of atan(v)/v; |x| <= 1 as atan(j/64) from a table plus
// atan v of a reduced v, |v| <= 2^-7; |x| > 1 as pi/2 - atan(1/x) the same way; in 128-bit fixed
// point within 3 units (the proof is beside the code). The accurate evaluation, atan(1/2) plus a
// series at 256 bits and more with pi/2 from Machin's formula, decides when a midpoint lies within
// that bound.
//
// Worst cases (crmathcases.h, checked by the engine tests and against MPFR): large x as close as
// 2^-67.0 ulp to a midpoint and x near 0 2^-63.4 ulp (accurate path); random x in [2^-16, 2^17)
// 2^-20.8 ulp; 2^-32, 2^-7, 1, 128 and 2^65 are pinned with their neighbours across.
namespace meandiff::fp {
namespace crmath {
namespace {

// atan(v)/v = sum (-v^2)^k/(2k + 1), k <= 8: the rest is below 2^-130.2 for |v| <= 2^-7.
constexpr auto AtanCoefficients = reciprocals<9>([](std::size_t k) { return u128{2 * k + 1}; });

// floor(num * 2^129 / den) for num < 2^70, den < 2^77 and num/den <= 2^-7, in three steps of
// long division that each keep the partial dividend below 2^128.
u128 divideQ129(u128 num, u128 den) {
    const u128 a = num << 57, q1 = a / den;
    const u128 b = (a - q1 * den) << 50, q2 = b / den;
    const u128 c = (b - q2 * den) << 22, q3 = c / den;
    return (q1 << 72) + (q2 << 22) + q3;
}

// atan v in Q128 from v in Q129, for 0 <= v <= 2^-7 exactly as given. v^2 is floored once (under 1
// Q128 unit), so R(v^2) = atan(v)/v is within 1/6 + 1.51 + 0.11 < 1.78 Q127 units, and v*R comes
// within 1 + 2^-7 * 1.78 * 2 < 1.03 Q128 units of atan v.
u128 atanOfSmall(u128 v) {
    const u128 z = mulHigh(v, v) >> 2;
    return mulHigh(v, horner(AtanCoefficients, z, true));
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

} // namespace

std::optional<ExtBits> atanFast(bool negative, Normal x) {
    // |x| = S * 2^e with 2^-32 <= |x| < 2^65.
    const u64 s = x.significand;
    const long e = x.exponent - 63;

    if (x.exponent < -7) {
        // |x| < 2^-7: atan x = x * R(x^2), x exact. R is within 1.78 Q127 units (as in atanOfSmall),
        // and the top 128 bits of S * R within 1.78 + 1 < 3 units.
        const u128 z = (u128{s} * s) >> -(2 * e + 128);
        return roundNormalising(negative, mulHigh64(s, horner(AtanCoefficients, z, true)), e - 63, 3);
    }

    if (x.exponent < 0 || (x.exponent == 0 && s == IntegerBit)) {
        // 2^-7 <= |x| <= 1: atan x = atan b + atan v with b = j/64 nearest to x and
        // v = (x - b)/(1 + x*b), |v| <= 2^-7. x, b and x*b are exact in Q76.
        const u64 j = static_cast<u64>(((u128{s} >> (-(e + 6) - 1)) + 1) >> 1);
        const u128 xq = u128{s} << (e + 76);
        const u128 bq = u128{j} << 70;
        const u128 den = (u128{1} << 76) + ((u128{s} * j) << (e + 70));
        const bool vNegative = xq < bq;
        const u128 a = atanOfSmall(divideQ129(vNegative ? bq - xq : xq - bq, den));
        // Within 1/2 (table) + 1.03 + 1/2 (v floored, times R) < 2.1 Q128 units.
        const u128 table = wideOf(AtanTableQ128[j]);
        return roundNormalising(negative, vNegative ? table - a : table + a, -128, 3);
    }

    // |x| > 1: atan x = pi/2 - atan(1/x) = pi/2 - atan b - atan v, b = j/64 nearest to 1/x and
    // v = (1/x - b)/(1 + b/x) = (1 - b*x)/(x + b), |v| <= 2^-7. For |x| > 128, b = 0 and v = 1/x.
    u64 j = 0;
    if (x.exponent < 8) // j = floor((128 + x)/(2x)), the division exact in units of 2^e
        j = static_cast<u64>(((u128{1} << (7 - e)) + s) / (u128{s} << 1));
    u128 atanOfInverse; // atan(1/x) in Q128
    if (j == 0) {
        // floor(2^190/S) in two steps of long division, then v = 2^(129-e)/S in Q129, floored.
        const u128 q1 = (u128{1} << 126) / s;
        const u128 q2 = (((u128{1} << 126) - q1 * s) << 64) / s;
        atanOfInverse = atanOfSmall(((q1 << 64) + q2) >> (61 + e));
    } else {
        // In units of 2^-w, w = 6 - e: 1 = 2^w, b*x = j*S, x = S*2^6, b = j*2^-e, all exact.
        const long w = 6 - e;
        const u128 one = u128{1} << w;
        const u128 bx = u128{s} * j;
        const u128 den = (u128{s} << 6) + (u128{j} << -e);
        const bool vNegative = bx > one;
        const u128 a = atanOfSmall(divideQ129(vNegative ? bx - one : one - bx, den));
        atanOfInverse = vNegative ? wideOf(AtanTableQ128[j]) - a : wideOf(AtanTableQ128[j]) + a;
    }
    // pi/2 - atan(1/x) = 2^128 + (pi/2 - 1) - atanOfInverse in Q128, within 1/2 + 2.1 units. When it
    // reaches 2^128 it is taken in Q127, floored: within 1.3 + 1 units.
    const u128 halfPiLow = wideOf(HalfPiQ128Low);
    if (halfPiLow >= atanOfInverse)
        return roundFixed(negative, ((halfPiLow - atanOfInverse) >> 1) | Q127One, -127, 3);
    return roundFixed(negative, halfPiLow - atanOfInverse, -128, 3);
}

ExtBits atanAccurate(bool negative, Normal x) {
    return ziv([&](long w, long&) { return atanAt(negative, x, w); });
}

} // namespace crmath

using namespace crmath;

Ext crAtan(Ext x) {
    if (isNaN(x))
        return nanResult(x);
    const Fields f = fieldsOf(bitsOf(x));
    // Below 2^-32, atan x = x - x^3/3 + ... lies within x^2/3 < 2^-65.58 of x, relative, nearer than
    // any midpoint. From 2^65 on, pi/2 - atan x < 2^-65 lies below the distance 2^-64.9 from pi/2
    // down to the midpoint under its rounded value. Zeros and subnormals come back as they are.
    if (f.field < Bias - 32)
        return x;
    if (f.field >= Bias + 65)
        return fromBits(encode(f.negative, Bias, HalfPiRounded));
    const Normal n{f.significand, f.field - Bias};
    const auto fast = atanFast(f.negative, n);
    return fromBits(fast ? *fast : atanAccurate(f.negative, n));
}

} // namespace meandiff::fp
