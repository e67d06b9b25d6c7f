#include "engine/ext80/crmath/crmath.h"

#include "engine/ext80/crmath/crmathcore.h"
#include "engine/ext80/crmath/crmathtables.h"

#include <array>
#include <bit>
#include <cstddef>

// Each function first settles its special arguments, then evaluates in 128-bit fixed point with an
// error bound proven below, and rounds when no rounding boundary lies within that bound. When one
// does (about once in 2^50 random arguments), the accurate evaluation of crmathaccurate.cpp decides.
//
// Notation: QN is a fixed-point integer scaled by 2^N; a "unit" is the weight of its last bit.
// mulHigh floors, so each product adds an error in [0, 1) unit.
namespace meandiff::fp {
namespace crmath {
namespace {

constexpr u128 wide(Word128 w) { return (u128{w.high} << 64) | w.low; }

using wide::mulHigh;
using wide::mulHigh64;

// A polynomial sum c[0] + s*(c[1] + s*(c[2] + ...)) in Q127 for a small argument given as its
// magnitude in Q128 and its sign. Every partial sum here stays positive. Each step adds at most
// 1/2 unit from its coefficient and 1 from the product; with |s| < 2^-8 these errors, damped by s
// at every later step, stay below 1.51 units in all.
template <std::size_t N> u128 horner(const std::array<u128, N>& c, u128 s, bool negative) {
    u128 p = c[N - 1];
    for (std::size_t k = N - 1; k-- > 0;) {
        const u128 sp = mulHigh(s, p);
        p = negative ? c[k] - sp : c[k] + sp;
    }
    return p;
}

constexpr u128 Q127One = u128{1} << 127;

// Q127 coefficients 1/d_k, rounded to nearest.
template <std::size_t N, typename Divisor> constexpr std::array<u128, N> reciprocals(Divisor divisor) {
    std::array<u128, N> c{};
    for (std::size_t k = 0; k < N; ++k) {
        const u128 d = divisor(k);
        c[k] = Q127One / d + (Q127One % d >= d - Q127One % d ? 1 : 0);
    }
    return c;
}

// e^r = sum r^k/k!, k <= 11: the rest is below 2^-130.8 for |r| < 2^-8.5.
constexpr auto ExpCoefficients = reciprocals<12>([](std::size_t k) {
    u128 f = 1;
    for (std::size_t i = 2; i <= k; ++i)
        f *= i;
    return f;
});

// ln(1 + t)/t = sum (-t)^k/(k + 1), k <= 13: the rest is below 2^-129.8 for |t| < 2^-8.99.
constexpr auto LnCoefficients = reciprocals<14>([](std::size_t k) { return u128{k + 1}; });

// atan(v)/v = sum (-v^2)^k/(2k + 1), k <= 8: the rest is below 2^-130.2 for |v| <= 2^-7.
constexpr auto AtanCoefficients = reciprocals<9>([](std::size_t k) { return u128{2 * k + 1}; });

// Rounds the value sig * 2^exp2, with 2^127 <= sig < 2^128, to extended, knowing that the exact
// value lies within err units of 2^exp2 of it; nothing when a rounding boundary lies that close.
// A midpoint between two extended values is the only boundary of round to nearest; err < 2^62.
std::optional<ExtBits> roundFixed(bool negative, u128 sig, long exp2, u128 err) {
    const long biased = exp2 + 127 + Bias;           // the exponent field of the leading bit
    const long drop = biased > 0 ? 64 : 65 - biased; // bits below the rounded significand
    if (drop > 128) {
        // Below half the smallest subnormal, unless the error reaches it.
        if (drop == 129 && sig > ~err)
            return std::nullopt;
        return pack(negative, 0, 0);
    }
    const u128 low = drop == 128 ? sig : sig & ((u128{1} << drop) - 1);
    const u128 half = u128{1} << (drop - 1);
    if ((low > half ? low - half : half - low) <= err)
        return std::nullopt;
    return pack(negative, biased, (drop == 128 ? 0 : sig >> drop) + (low > half ? 1 : 0));
}

// The normalised form of a positive value v * 2^exp2 with error err: shifting left scales both.
std::optional<ExtBits> roundNormalising(bool negative, u128 v, long exp2, u128 err) {
    const int shift = wide::countLeadingZeros(v);
    return roundFixed(negative, v << shift, exp2 - shift, err << shift);
}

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
    const u128 y = mulHigh(wide(ExpTableQ127[j]), expR);
    return roundNormalising(false, y, m - 126, 4);
}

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
        const u128 ln2 = wide(Ln2Q128);
        const u128 high = u128{kAbs} * static_cast<u64>(ln2 >> 64);
        const u128 low = u128{kAbs} * static_cast<u64>(ln2);
        const auto kLn2 = static_cast<s128>((high << (64 - down)) + (low >> down));
        v = k < 0 ? -kLn2 : kLn2;
    }
    v += static_cast<s128>(wide(LnMinusLogReciprocalQ128[i])) >> down;
    const auto tq = static_cast<s128>(mulHigh(tAbs << 41, q) >> down);
    v += tNegative ? -tq : tq;
    const bool negative = v < 0;
    return roundNormalising(negative, negative ? static_cast<u128>(-v) : static_cast<u128>(v), -u, 5);
}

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
        const u128 table = wide(AtanTableQ128[j]);
        return roundNormalising(negative, vNegative ? table - a : table + a, -128, 3);
    }

    // |x| > 1: atan x = pi/2 - atan(1/x) = pi/2 - atan b - atan v, b = j/64 nearest to 1/x and
    // v = (1/x - b)/(1 + b/x) = (1 - b*x)/(x + b), |v| <= 2^-7. For |x| > 128, b = 0 and v = 1/x.
    u64 j = 0;
    if (x.exponent < 8) // j = floor((128 + x)/(2x)), the division exact in units of 2^e
        j = static_cast<u64>(((u128{1} << (7 - e)) + s) / (u128{s} << 1));
    u128 atanInverse; // atan(1/x) in Q128
    if (j == 0) {
        // floor(2^190/S) in two steps of long division, then v = 2^(129-e)/S in Q129, floored.
        const u128 q1 = (u128{1} << 126) / s;
        const u128 q2 = (((u128{1} << 126) - q1 * s) << 64) / s;
        atanInverse = atanOfSmall(((q1 << 64) + q2) >> (61 + e));
    } else {
        // In units of 2^-w, w = 6 - e: 1 = 2^w, b*x = j*S, x = S*2^6, b = j*2^-e, all exact.
        const long w = 6 - e;
        const u128 one = u128{1} << w;
        const u128 bx = u128{s} * j;
        const u128 den = (u128{s} << 6) + (u128{j} << -e);
        const bool vNegative = bx > one;
        const u128 a = atanOfSmall(divideQ129(vNegative ? bx - one : one - bx, den));
        atanInverse = vNegative ? wide(AtanTableQ128[j]) - a : wide(AtanTableQ128[j]) + a;
    }
    // pi/2 - atan(1/x) = 2^128 + (pi/2 - 1) - atanInverse in Q128, within 1/2 + 2.1 units. When it
    // reaches 2^128 it is taken in Q127, floored: within 1.3 + 1 units.
    const u128 halfPiLow = wide(HalfPiQ128Low);
    if (halfPiLow >= atanInverse)
        return roundFixed(negative, ((halfPiLow - atanInverse) >> 1) | Q127One, -127, 3);
    return roundFixed(negative, halfPiLow - atanInverse, -128, 3);
}

} // namespace crmath

using namespace crmath;

namespace {

constexpr ExtBits One = encode(false, Bias, IntegerBit);
constexpr ExtBits PlusInfinity = encode(false, MaxField, IntegerBit);
constexpr ExtBits MinusInfinity = encode(true, MaxField, IntegerBit);
// The x87's answer to an invalid operand: the negative quiet NaN with the smallest payload.
constexpr ExtBits DefaultNaN = encode(true, MaxField, IntegerBit | QuietBit);

struct Fields {
    bool negative;
    int field; // the biased exponent
    u64 significand;
};

Fields fieldsOf(const ExtBits& b) { return {isNegative(b), fieldOf(b), b.significand}; }

// A NaN argument comes back as the arithmetic gives it back: quiet with its payload, and the
// default NaN for the encodings the x87 rejects (unnormals, pseudo-infinities, pseudo-NaNs), which
// count as NaNs too.
Ext nanResult(Ext x) { return x + x; }

ExtBits halfPi(bool negative) { return encode(negative, Bias, HalfPiRounded); }

} // namespace

Ext crExp(Ext x) {
    if (isNaN(x))
        return nanResult(x);
    const Fields f = fieldsOf(bitsOf(x));
    if (f.field == MaxField) // e^(+inf) = +inf, e^(-inf) = +0
        return fromBits(f.negative ? ExtBits{0, 0} : PlusInfinity);
    // Below 2^-65, e^x lies closer to 1 than to the midpoints 1 - 2^-65 and 1 + 2^-64.
    if (f.field < Bias - 65)
        return fromBits(One);
    if (f.field >= Bias + 14) // past +-16384: far beyond overflow, far below half the least subnormal
        return fromBits(f.negative ? ExtBits{0, 0} : PlusInfinity);
    const Normal n{f.significand, f.field - Bias};
    const auto fast = expFast(f.negative, n);
    return fromBits(fast ? *fast : expAccurate(f.negative, n));
}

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
        return fromBits(ExtBits{0, 0}); // ln 1 = +0, the only exact case
    const auto fast = lnFast(n);
    return fromBits(fast ? *fast : lnAccurate(n));
}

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
        return fromBits(halfPi(f.negative));
    const Normal n{f.significand, f.field - Bias};
    const auto fast = atanFast(f.negative, n);
    return fromBits(fast ? *fast : atanAccurate(f.negative, n));
}

} // namespace meandiff::fp
