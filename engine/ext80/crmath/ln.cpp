#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/crmath/crmathtables.h"
#include "engine/ext80/crmath/multiword.h"

#include <array>
#include <bit>
#include <cstddef>

// The natural logarithm, correctly rounded (crmath.h).
//
// Special arguments, settled before any evaluation: NaNs as the arithmetic gives them back;
// ln(+-0) = -inf; a negative x gives the default NaN; ln(+inf) = +inf; ln 1 = +0, the only exact
// case. Subnormals (and the x87's pseudo-denormals) are normalised first.
//
// Fast evaluation: x = 2^k m, m reduced near 1 by a tabled reciprocal c_i (or m/2 by 2c_i), and
// ln x = k ln 2 - ln c_i + ln(1 + t) with |t| < 2^-8.99 exact, by a series for ln(1 + t)/t in
// 128-bit fixed point: within 3 units relative near 1 (x within 2^-9 of 1, where ln x must keep its
// relative precision) and 4.65 units of 2^-u absolute elsewhere (the proof is beside the code). The
// accurate evaluation, ln m' = 2 atanh((m' - 1)/(m' + 1)) at 256 bits and more, decides when a
// midpoint lies within that bound.
//
// Worst cases (crmathcases.h, checked by the engine tests and against MPFR): x = 1 - 2^-63 lies
// 2^-64.6 ulp from a midpoint (accurate path); x within 2^16 ulps of 1 as close as 2^-58.8 ulp;
// random x in (0, 1) 2^-19.8 ulp; x far from 1 2^-26.2 ulp; the least subnormal, the largest finite
// value and the two sides of the m / m/2 reduction are pinned.
namespace meandiff::fp {
namespace crmath {
namespace {

// ln(1 + t)/t = sum (-t)^k/(k + 1), k <= 13: the rest is below 2^-129.8 for |t| < 2^-8.99.
constexpr auto LnCoefficients = reciprocals<14>([](std::size_t k) { return u128{k + 1}; });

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

} // namespace

std::optional<ExtBits> lnFast(Normal x) {
    // x = 2^k * m with m = S/2^63 in [1, 2). Rounded to 1 + i/256, m is reduced by c_i near 1/m,
    // or taken as m/2 with k + 1 and reduced by c_i near 2/m: ln x = k*ln 2 - ln c_i + ln(1 + t)
    // with t = m*c_i - 1 (or m*c_i/2 - 1), exact in Q88, |t| < 2^-9 + 2^-24.5 < 2^-8.99.
    const u64 s = x.significand;
    const auto i = static_cast<std::size_t>(((s >> 54) + 1) >> 1) - 256;
    const bool halve = i >= static_cast<std::size_t>(LnHalveIndex);
    const long k = halve ? x.exponent + 1 : x.exponent;
    const u128 mc = u128{s} * LnReciprocalQ24[i]; // m*c_i in Q87, below 2^89
    const s128 t = static_cast<s128>(halve ? mc : mc << 1) - (s128{1} << 88);
    const bool tNegative = t < 0;
    const u128 tAbs = tNegative ? static_cast<u128>(-t) : static_cast<u128>(t);

    // Q(t) = ln(1 + t)/t in Q127, t exact: within 1.51 + 0.14 < 1.65 units.
    const u128 q = horner(LnCoefficients, tAbs << 40, !tNegative);

    if (k == 0 && (i == 0 || i == 256)) {
        // x within 2^-9 of 1, where c_i = 1: ln x = t*Q(t) must keep its relative precision. |t| is
        // d*2^-63 (x above 1) or d*2^-64 (x below 1) with an integer d; normalised, d*Q's top 128
        // bits are within 1.65 (from Q) + 1 (the floor) < 3 units.
        const bool below = i == 256;
        const u64 d = below ? u64{0} - s : s - IntegerBit;
        const int dShift = std::countl_zero(d);
        return roundNormalising(below, mulHigh64(d << dShift, q), -(dShift + (below ? 127 : 126)), 3);
    }

    // Elsewhere |ln x| >= 2^-10.01, so an absolute error serves. The sum is formed in units of 2^-u,
    // u = 128 for k = 0 and 126 - bitlength(|k|) otherwise, which keeps it below 2^127:
    //   |k|*ln 2 from Q128: off by |k| * 2^-129 < 1/8 unit, plus 1 for the floor;
    //   -ln c_i: 1/2 unit in the table, plus 1 for the shift's floor;
    //   t*Q(t): 1 + 2^-8.99 * 1.65 * 2 (Q128 units) and the shift's floor: under 2.02 units;
    // 4.65 units in all.
    const u64 kAbs = k < 0 ? static_cast<u64>(-k) : static_cast<u64>(k);
    const int u = k == 0 ? 128 : 126 - static_cast<int>(std::bit_width(kAbs));
    const int down = 128 - u;
    s128 v = 0;
    if (k != 0) {
        const u128 ln2 = wideOf(Ln2Q128);
        const u128 high = u128{kAbs} * static_cast<u64>(ln2 >> 64);
        const u128 low = u128{kAbs} * static_cast<u64>(ln2);
        const auto kLn2 = static_cast<s128>((high << (64 - down)) + (low >> down));
        v = k < 0 ? -kLn2 : kLn2;
    }
    v += static_cast<s128>(wideOf(LnMinusLogReciprocalQ128[i])) >> down;
    const auto tq = static_cast<s128>(mulHigh(tAbs << 41, q) >> down);
    v += tNegative ? -tq : tq;
    const bool negative = v < 0;
    return roundNormalising(negative, negative ? static_cast<u128>(-v) : static_cast<u128>(v), -u, 5);
}

ExtBits lnAccurate(Normal x) {
    return ziv([&](long w, long&) { return lnAt(x, w); });
}

} // namespace crmath

using namespace crmath;

Ext crLn(Ext x) {
    if (isNaN(x))
        return nanResult(x);
    const Fields f = fieldsOf(bitsOf(x));
    if (f.significand == 0) // +-0 (the field is 0 here: a zero significand elsewhere is special)
        return fromBits(MinusInfinity);
    if (f.negative)
        return fromBits(DefaultNaN);
    if (f.field == MaxField)
        return fromBits(PlusInfinity);
    // Subnormals (and the x87's pseudo-denormals) are normalised: their exponent is that of field 1.
    const int shift = std::countl_zero(f.significand);
    const Normal n{f.significand << shift, placeExponent(f.field) - shift};
    if (n.exponent == 0 && n.significand == IntegerBit)
        return fromBits(Zero); // ln 1 = +0, the only exact case
    const auto fast = lnFast(n);
    return fromBits(fast ? *fast : lnAccurate(n));
}

} // namespace meandiff::fp
