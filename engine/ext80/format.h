#pragma once

#include <cstdint>

// The 80-bit extended format's encoding, written once for the whole engine: a sign bit, a 15-bit
// biased exponent and a 64-bit significand whose top bit (the integer bit) is explicit.
//
//   signExponent  bit 15       the sign
//                 bits 0-14    the biased exponent field: 0 for zeros and subnormals, 1 to 0x7FFE
//                              for normal numbers, 0x7FFF for infinities and NaNs
//   significand   bit 63       the integer bit: set in every normal number and in infinities
//                 bit 62       in a NaN, set when it is quiet
//
// A finite value is significand * 2^(e - 63) with e = field - Bias, where a subnormal's field 0
// counts as 1 (its exponent is that of the smallest normal number). Code that must see the bits
// (our software type, exact decimal texts, the elementary functions) reads and writes them through
// these names and never through masks of its own.
namespace meandiff::fp {

// An extended value's encoding, field by field.
struct ExtBits {
    std::uint64_t significand;
    std::uint16_t signExponent;
    friend bool operator==(const ExtBits&, const ExtBits&) = default;
};

inline constexpr std::int32_t Bias = 16383;
inline constexpr std::uint16_t SignBit = 0x8000;       // of signExponent
inline constexpr std::uint16_t ExponentMask = 0x7FFF;  // of signExponent: the biased exponent field
inline constexpr std::int32_t MaxField = ExponentMask; // the field of infinities and NaNs
inline constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

// The exponents of the smallest normal and the largest finite value.
inline constexpr int MinNormalExponent = 1 - Bias;
inline constexpr int MaxExponent = MaxField - 1 - Bias;

constexpr std::int32_t fieldOf(ExtBits b) { return b.signExponent & ExponentMask; }
constexpr bool isNegative(ExtBits b) { return (b.signExponent & SignBit) != 0; }

// The exponent e of the integer bit's place, value = significand * 2^(e - 63), for a finite field:
// a subnormal's field 0 counts as 1.
constexpr std::int32_t placeExponent(std::int32_t field) { return (field == 0 ? 1 : field) - Bias; }

constexpr std::uint16_t signExponent(bool negative, std::uint32_t field) {
    return static_cast<std::uint16_t>(field | (negative ? SignBit : 0u));
}

constexpr ExtBits encode(bool negative, std::uint32_t field, std::uint64_t significand) {
    return {significand, signExponent(negative, field)};
}

// The infinities, and the x87's default NaN ("real indefinite"): the negative quiet NaN with the
// smallest payload, which every invalid operation and invalid operand yields.
constexpr ExtBits infinityBits(bool negative) { return encode(negative, MaxField, IntegerBit); }
inline constexpr ExtBits PlusInfinity = infinityBits(false);
inline constexpr ExtBits MinusInfinity = infinityBits(true);
inline constexpr ExtBits DefaultNaN = encode(true, MaxField, IntegerBit | QuietBit);

} // namespace meandiff::fp
