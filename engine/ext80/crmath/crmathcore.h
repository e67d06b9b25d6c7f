#pragma once

#include "engine/ext80/ext.h"
#include "engine/ext80/format.h"
#include "engine/ext80/wide.h"

#include <cstdint>
#include <optional>

// What the fast and the accurate evaluations of exp, ln and atan share: the integer types (short
// names for engine/ext80/wide.h's) and the final packing of a rounded significand into the
// encoding of engine/ext80/format.h. Internal to the engine and its tests.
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
