#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/crmath/crmathtables.h"
#include "engine/ext80/crmath/multiword.h"

#include <array>
#include <bit>
#include <cstddef>

// e^x, correctly rounded (crmath.h).
//
// Special arguments, settled before any evaluation: NaNs as the arithmetic gives them back;
// e^(+inf) = +inf and e^(-inf) = +0; |x| < 2^-65 gives 1, which lies nearer than the midpoints
// 1 - 2^-65 and 1 + 2^-64; |x| >= 2^14 is far past the overflow (from about 11356.52) or far below
// half the least subnormal (from about -11399.5).
//
// Fast evaluation, for 2^-65 <= |x| < 2^14: x = m ln 2 + j ln(2)/128 + r with |r| < 2^-8.5, and
// e^x = 2^m 2^(j/128) e^r from a table of 2^(j/128) and a series for e^r, in 128-bit fixed point
// within 3.4 units of 2^-126 relative to 2^m (the proof is beside the code). The accurate evaluation
// at 256 bits and more decides when a midpoint lies within that bound.
//
// Worst cases (crmathcases.h, checked by the engine tests and against MPFR): random arguments in the
// engine's range come as close as 2^-24.7 ulp to a midpoint; arguments near 0 as close as 2^-67 ulp
// (x = -2^-65) and 2^-66 ulp (x = 3 * 2^-64 - 2^-126), on the accurate path; subnormal results
// 2^-18.7 ulp; the last finite, the last non-zero and the last normal results are pinned with their
// neighbours across.
namespace meandiff::fp {
namespace crmath {
namespace {

// e^r = sum r^k/k!, k <= 11: the rest is below 2^-130.8 for |r| < 2^-8.5.
constexpr auto ExpCoefficients = reciprocals<12>([](std::size_t k) {
    u128 f = 1;
    for (std::size_t i = 2; i <= k; ++i)
        f *= i;
    return f;
});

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

} // namespace

std::optional<ExtBits> expFast(bool negative, Normal x) {
    // |x| = S * 2^e with -128 <= e <= -50.
    const u64 s = x.significand;
    const long e = x.exponent - 63;

    // n = round(|x| * 128/ln 2), from a 64-bit 128/ln 2: n is below 2^21.6 and the product is
    // off by under 2^-42.9, so r below is within (1/2 + 2^-42.9) ln(2)/128 < 2^-8.5 of 0.
    const u128 product = u128{s} * InvLn2Times128Q56;
    const long shift = 56 - e; // n = product / 2^shift, rounded
    const u64 n = shift > 128 ? 0 : static_cast<u64>(((product >> (shift - 1)) + 1) >> 1);

    // rho = |x| - n*ln(2)/128 in Q192 modulo 2^192: |x| is exact there, ln(2)/128 is off by 2^-193,
    // n times that is below 2^-171.4, and rho is small, so the wrapped difference is rho itself. Its
    // top 128 bits are rho in Q128, floored: under 1 unit off.
    const u128 lnHigh = (u128{Ln2Over128Q192[0]} << 64) | Ln2Over128Q192[1];
    const u128 nLow = u128{n} * Ln2Over128Q192[2];
    const u128 nHigh = u128{n} * lnHigh + (nLow >> 64);
    const u128 xHigh = u128{s} << (e + 128);
    const auto rho = static_cast<s128>(xHigh - nHigh - (static_cast<u64>(nLow) != 0 ? 1 : 0));

    // x = m*ln 2 + j*ln(2)/128 + r with r = +-rho, so e^x = 2^m * 2^(j/128) * e^r.
    const bool rhoNegative = rho < 0;
    const u128 rAbs = rhoNegative ? static_cast<u128>(-rho) : static_cast<u128>(rho);
    const long nSigned = negative ? -static_cast<long>(n) : static_cast<long>(n);
    const long m = nSigned >> 7;
    const auto j = static_cast<std::size_t>(nSigned & 127);

    // e^r in Q127: Horner's 1.51 units, 1/2 from r's error times e^r, and the series' rest 0.06
    // make it within 2.1 units. 2^(j/128) is within 1/2 unit. Their product in Q126 then comes within
    // 1/2 * 2^-127 * 1.003 + 2 * 2.1 * 2^-127 + the floor's 2^-126, under 3.4 Q126 units.
    const u128 expR = horner(ExpCoefficients, rAbs, rhoNegative != negative);
    const u128 y = mulHigh(wideOf(ExpTableQ127[j]), expR);
    return roundNormalising(false, y, m - 126, 4);
}

ExtBits expAccurate(bool negative, Normal x) {
    return ziv([&](long w, long& exp2) { return expAt(negative, x, w, exp2); });
}

} // namespace crmath

using namespace crmath;

Ext crExp(Ext x) {
    if (isNaN(x))
        return nanResult(x);
    const Fields f = fieldsOf(bitsOf(x));
    if (f.field == MaxField) // e^(+inf) = +inf, e^(-inf) = +0
        return fromBits(f.negative ? Zero : PlusInfinity);
    // Below 2^-65, e^x lies closer to 1 than to the midpoints 1 - 2^-65 and 1 + 2^-64.
    if (f.field < Bias - 65)
        return fromBits(One);
    if (f.field >= Bias + 14) // past +-16384: far beyond overflow, far below half the least subnormal
        return fromBits(f.negative ? Zero : PlusInfinity);
    const Normal n{f.significand, f.field - Bias};
    const auto fast = expFast(f.negative, n);
    return fromBits(fast ? *fast : expAccurate(f.negative, n));
}

} // namespace meandiff::fp
