#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

// The 80-bit extended format in software: sign, 15-bit exponent, 64-bit significand with an explicit
// integer bit; every operation rounds to nearest with ties to even at the full 64 bits and underflows
// gradually, giving the results (bit for bit, infinities and NaNs included) of an x87 unit with its
// precision control at 64 bits and every exception masked. Where long double is that format the
// engine keeps using the hardware; this type serves everywhere else, and on x86 it exists in every
// build so that it can be compared with the hardware.
//
// The layout follows one design throughout: each operation first deals with its special operands
// (zeros, subnormals, infinities, NaNs, and the encodings the x87 refuses) by name, then works on
// whole significands in 128-bit integers, and hands its result to one shared rounding routine.
namespace meandiff::fp {

// An extended value's encoding, field by field: bit 15 of signExponent is the sign, its low 15 bits
// the biased exponent (bias 16383; 0 for zeros and subnormals, 0x7FFF for infinities and NaNs), and
// significand holds all 64 bits, the integer bit included. Code that must see the bits (exact
// decimal texts, the elementary functions) goes through bitsOf and fromBits, never through a type.
struct ExtBits {
    std::uint64_t significand;
    std::uint16_t signExponent;
};

class SoftExt {
public:
    constexpr SoftExt() = default;
    // Whole numbers up to 64 bits and doubles convert exactly, so they convert implicitly: the formulas
    // write 1 - a, k * term or s > 0.5 as they would with a built-in type.
    template <std::integral T> constexpr SoftExt(T v) {
        if constexpr (std::is_signed_v<T>)
            *this = fromInt64(static_cast<std::int64_t>(v));
        else
            *this = fromUint64(static_cast<std::uint64_t>(v), false);
    }
    SoftExt(double v); // NOLINT: exact
#if defined(__x86_64__) || defined(__i386__)
    // The hardware's extended value, bit for bit (exact: it is this format).
    SoftExt(long double v) { // NOLINT: exact
        std::memcpy(&sig_, &v, sizeof sig_);
        std::memcpy(&se_, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof se_);
    }
    explicit operator long double() const {
        long double v = 0;
        std::memcpy(&v, &sig_, sizeof sig_);
        std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &se_, sizeof se_);
        return v;
    }
#endif

    static constexpr SoftExt fromBits(ExtBits b) { return SoftExt(b.significand, b.signExponent); }
    constexpr ExtBits bits() const { return {sig_, se_}; }

    // Narrowing to double: one rounding, to nearest with ties to even, into the double's own
    // subnormal range; a value past the double range becomes an infinity. NaNs stay NaNs.
    explicit operator double() const { return toDouble(*this); }
    // Conversions to whole numbers truncate toward zero, as a cast does. A NaN, an infinity or a
    // value outside the destination's range gives its smallest value (the x87's integer indefinite).
    explicit operator std::int64_t() const { return toInt64(*this, false); }
    explicit operator std::int32_t() const { return toInt32(*this, false); }

    friend SoftExt operator+(SoftExt a, SoftExt b) { return add(a, b); }
    friend SoftExt operator-(SoftExt a, SoftExt b) { return sub(a, b); }
    friend SoftExt operator*(SoftExt a, SoftExt b) { return mul(a, b); }
    friend SoftExt operator/(SoftExt a, SoftExt b) { return div(a, b); }
    friend constexpr SoftExt operator-(SoftExt a) { return a.negated(); }
    SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
    SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
    SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
    SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered (every comparison but != is false), -0 equals +0.
    friend bool operator==(SoftExt a, SoftExt b) { return compare(a, b) == Order::Equal; }
    friend bool operator<(SoftExt a, SoftExt b) { return compare(a, b) == Order::Less; }
    friend bool operator>(SoftExt a, SoftExt b) { return compare(b, a) == Order::Less; }
    friend bool operator<=(SoftExt a, SoftExt b) {
        const Order o = compare(a, b);
        return o == Order::Less || o == Order::Equal;
    }
    friend bool operator>=(SoftExt a, SoftExt b) { return b <= a; }

    // The operations, one function each.
    static SoftExt add(SoftExt a, SoftExt b);
    static SoftExt sub(SoftExt a, SoftExt b);
    static SoftExt mul(SoftExt a, SoftExt b);
    static SoftExt div(SoftExt a, SoftExt b);
    static SoftExt sqrt(SoftExt a);
    static constexpr SoftExt fromInt64(std::int64_t v) {
        return v < 0 ? fromUint64(0 - static_cast<std::uint64_t>(v), true)
                     : fromUint64(static_cast<std::uint64_t>(v), false);
    }
    static SoftExt fromDouble(double v);
    // The value (sig + rest / 2^64) * 2^(exponent - 63), rounded once to the format as every operation
    // rounds: for conversions that work out a longer significand themselves. sig has its top bit set.
    static SoftExt fromRounded(bool negative, std::int32_t exponent, std::uint64_t sig, std::uint64_t rest);
    static double toDouble(SoftExt a);
    // With nearest, rounds to nearest with ties to even (as lrint does); otherwise truncates.
    static std::int64_t toInt64(SoftExt a, bool nearest);
    static std::int32_t toInt32(SoftExt a, bool nearest);

    constexpr SoftExt negated() const { return SoftExt(sig_, static_cast<std::uint16_t>(se_ ^ 0x8000u)); }
    constexpr SoftExt magnitude() const { return SoftExt(sig_, static_cast<std::uint16_t>(se_ & 0x7FFFu)); }
    constexpr bool isNaN() const {
        // Every encoding the x87 refuses as an operand counts as a NaN: it only ever yields one.
        return ((se_ & 0x7FFFu) == 0x7FFF && sig_ != IntegerBit) || isUnsupported();
    }
    constexpr bool isInf() const { return (se_ & 0x7FFFu) == 0x7FFF && sig_ == IntegerBit; }
    constexpr bool signBit() const { return (se_ & 0x8000u) != 0; }

private:
    static constexpr std::uint64_t IntegerBit = 0x8000000000000000u;
    enum class Order { Less, Equal, Greater, Unordered };

    constexpr SoftExt(std::uint64_t sig, std::uint16_t se) : sig_(sig), se_(se) {}
    static constexpr SoftExt fromUint64(std::uint64_t v, bool negative) {
        if (v == 0)
            return SoftExt(0, negative ? 0x8000 : 0);
        const int shift = std::countl_zero(v);
        const auto exponent = static_cast<std::uint16_t>(16383 + 63 - shift);
        return SoftExt(v << shift, static_cast<std::uint16_t>(exponent | (negative ? 0x8000u : 0u)));
    }
    // An exponent field between 1 and 0x7FFE (or 0x7FFF) without the integer bit: an unnormal,
    // pseudo-infinity or pseudo-NaN, which the x87 treats as an invalid operand.
    constexpr bool isUnsupported() const { return (se_ & 0x7FFFu) != 0 && (sig_ & IntegerBit) == 0; }
    static Order compare(SoftExt a, SoftExt b);

    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;
};

} // namespace meandiff::fp
