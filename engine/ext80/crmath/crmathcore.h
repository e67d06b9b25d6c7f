#pragma once

#include "engine/ext80/ext.h"

#include <cstdint>
#include <optional>

// What the fast and the accurate evaluations of engine/ext80/crmath/crmath.cpp share: the integer types, the
// fields of the encoding, and the final packing of a rounded significand. Internal to the engine
// and its tests.
namespace meandiff::fp::crmath {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 s128;

inline constexpr int Bias = 16383;
inline constexpr int MaxField = 0x7FFF; // the exponent field of infinities and NaNs
inline constexpr std::uint16_t SignBit = 0x8000;
inline constexpr u64 IntegerBit = u64{1} << 63;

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
    const std::uint16_t sign = negative ? SignBit : 0;
    if (biased <= 0) // subnormal: the field stays 0 unless the rounding reached the smallest normal
        return {static_cast<u64>(kept), static_cast<std::uint16_t>(sign | (kept >> 63 ? 1 : 0))};
    if (kept >> 64) {
        kept >>= 1;
        ++biased;
    }
    if (biased >= MaxField)
        return {IntegerBit, static_cast<std::uint16_t>(sign | MaxField)};
    return {static_cast<u64>(kept), static_cast<std::uint16_t>(sign | biased)};
}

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
