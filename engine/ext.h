#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The extended format every calculation runs in: sign, 15-bit exponent, 64-bit significand with
// an explicit integer bit, rounded to nearest with ties to even after each operation.
namespace meandiff::fp {

using Ext = long double;
static_assert(sizeof(Ext) >= 10 && __LDBL_MANT_DIG__ == 64, "needs the 80-bit extended format");

// An extended value's encoding, field by field: bit 15 of signExponent is the sign, its low 15 bits
// the biased exponent (bias 16383; 0 for zeros and subnormals, 0x7FFF for infinities and NaNs), and
// significand holds all 64 bits, the integer bit included. Code that must see the bits (exact
// decimal texts, the elementary functions) goes through these two, never through the type itself.
struct ExtBits {
    std::uint64_t significand;
    std::uint16_t signExponent;
};

inline ExtBits bitsOf(Ext value) {
    ExtBits bits{};
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&value) + 8,
                sizeof bits.signExponent);
    return bits;
}

inline Ext fromBits(ExtBits bits) {
    Ext value = 0;
    std::memcpy(&value, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.signExponent, sizeof bits.signExponent);
    return value;
}

// Powers of two, for sums that carry their terms as value * 2^scale. Scaling between normal values
// is exact; only a result outside the normal range is rounded (to a subnormal, 0 or infinity).
inline Ext scaleBy(Ext value, int k) { return std::scalbn(value, k); }

// The binary exponent e of a finite non-zero value, 2^e <= |value| < 2^(e+1), subnormals included.
// Zero gives a value below every exponent a non-zero value can have.
inline int exponentOf(Ext value) { return std::ilogb(value); }

// The exponents of the smallest normal and the largest finite value.
constexpr int MinNormalExponent = -16382;
constexpr int MaxExponent = 16383;

} // namespace meandiff::fp
