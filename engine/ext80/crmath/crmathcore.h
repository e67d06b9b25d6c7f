#pragma once

#include "engine/ext80/crmath/crmathtables.h"
#include "engine/ext80/ext.h"
#include "engine/ext80/format.h"
#include "engine/ext80/wide.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// What exp.cpp, ln.cpp and atan.cpp share: the integer types (short names for
// engine/ext80/wide.h's), the special results, the fast evaluations' 128-bit fixed point and its
// rounding test, and the final packing of a rounded significand into the encoding of
// engine/ext80/format.h. Internal to the engine and its tests.
//
// Notation: QN is a fixed-point integer scaled by 2^N; a "unit" is the weight of its last bit.
// mulHigh floors, so each product adds an error in [0, 1) unit.
namespace meandiff::fp::crmath {

using u64 = std::uint64_t;
using u128 = wide::U128;
using s128 = wide::S128;

// The encoding of a finite non-zero magnitude with a normalised significand: value = significand
// * 2^(exponent - 63), the integer bit set.
struct Normal {
    u64 significand;
    long exponent;
};

// The result of rounding with round to nearest: biased is the exponent field the leading bit would
// have in a normal number (it may be 0 or below for a subnormal result, or past the range), kept the
// rounded significand: in [2^63, 2^64] for a normal result, in [0, 2^63] for a subnormal one, where
// 2^63 means a carry into the next binade. Gives infinity past the largest finite value.
inline ExtBits pack(bool negative, long biased, u128 kept) {
    if (biased <= 0) // subnormal: the field stays 0 unless the rounding reached the smallest normal
        return encode(negative, kept >> 63 ? 1 : 0, wide::low(kept));
    if (kept >> 64) {
        kept >>= 1;
        ++biased;
    }
    if (biased >= MaxField)
        return encode(negative, MaxField, IntegerBit);
    return encode(negative, static_cast<std::uint32_t>(biased), wide::low(kept));
}

using wide::mulHigh;
using wide::mulHigh64;

constexpr u128 wideOf(Word128 w) { return wide::join(w.high, w.low); }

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

inline constexpr u128 Q127One = u128{1} << 127;

// Q127 coefficients 1/d_k, rounded to nearest.
template <std::size_t N, typename Divisor> constexpr std::array<u128, N> reciprocals(Divisor divisor) {
    std::array<u128, N> c{};
    for (std::size_t k = 0; k < N; ++k) {
        const u128 d = divisor(k);
        c[k] = Q127One / d + (Q127One % d >= d - Q127One % d ? 1 : 0);
    }
    return c;
}

// Rounds the value sig * 2^exp2, with 2^127 <= sig < 2^128, to extended, knowing that the exact
// value lies within err units of 2^exp2 of it; nothing when a rounding boundary lies that close.
// A midpoint between two extended values is the only boundary of round to nearest; err < 2^62.
inline std::optional<ExtBits> roundFixed(bool negative, u128 sig, long exp2, u128 err) {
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
inline std::optional<ExtBits> roundNormalising(bool negative, u128 v, long exp2, u128 err) {
    const int shift = wide::countLeadingZeros(v);
    return roundFixed(negative, v << shift, exp2 - shift, err << shift);
}

// The special results, as the x87 gives them; the infinities and the default NaN are the format's
// own (engine/ext80/format.h).
inline constexpr ExtBits Zero = encode(false, 0, 0);
inline constexpr ExtBits One = encode(false, Bias, IntegerBit);

// An argument's encoding, field by field.
struct Fields {
    bool negative;
    int field; // the biased exponent
    u64 significand;
};

inline Fields fieldsOf(const ExtBits& b) { return {isNegative(b), fieldOf(b), b.significand}; }

// A NaN argument comes back as the arithmetic gives it back: quiet with its payload, and the
// default NaN for the encodings the x87 rejects (unnormals, pseudo-infinities, pseudo-NaNs), which
// count as NaNs too.
inline Ext nanResult(Ext x) { return x + x; }

// The fast evaluations: nothing when their rounding test cannot decide. For the arguments the
// public functions pass them: e^x for 2^-65 <= |x| < 2^14, ln x for a positive x other than 1,
// atan x for 2^-32 <= |x| < 2^65.
std::optional<ExtBits> expFast(bool negative, Normal x);
std::optional<ExtBits> lnFast(Normal x);
std::optional<ExtBits> atanFast(bool negative, Normal x);

// The accurate evaluations, in multi-word arithmetic at a precision that grows until the rounding
// is certain. For the same arguments as the fast ones; always decide.
ExtBits expAccurate(bool negative, Normal x);
ExtBits lnAccurate(Normal x);
ExtBits atanAccurate(bool negative, Normal x);

} // namespace meandiff::fp::crmath
