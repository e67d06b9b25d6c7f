#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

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

namespace detail {
__extension__ typedef unsigned __int128 U128;

inline int countLeadingZeros(U128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

// v shifted right by count, with every bit shifted out ORed into the lowest bit ("jammed"), so that
// the rounding still sees that something was lost.
inline U128 shiftRightJam(U128 v, std::int32_t count) {
    if (count <= 0)
        return v;
    if (count >= 128)
        return v != 0 ? 1 : 0;
    const U128 lost = v & ((static_cast<U128>(1) << count) - 1);
    return (v >> count) | (lost != 0 ? 1 : 0);
}

// The quotient of a dividend whose high word is below the divisor, so that it fits 64 bits, and its
// remainder: one hardware division on x86-64 instead of the library's general 128-bit one.
inline std::uint64_t divide128by64(U128 dividend, std::uint64_t divisor, std::uint64_t& remainder) {
#if defined(__x86_64__)
    std::uint64_t q;
    __asm__("divq %4"
            : "=a"(q), "=d"(remainder)
            : "a"(static_cast<std::uint64_t>(dividend)), "d"(static_cast<std::uint64_t>(dividend >> 64)),
              "rm"(divisor));
    return q;
#else
    const U128 q = dividend / divisor;
    remainder = static_cast<std::uint64_t>(dividend - q * divisor);
    return static_cast<std::uint64_t>(q);
#endif
}

// The rounding word for a remainder r of a division by d: only whether r is zero, below, at or above
// half of d matters (0, 0x4000..., 0x8000..., 0xC000...), for rounding at the last place and for any
// later shift. Without branches: whether a quotient rounds up is as good as random.
inline std::uint64_t roundingWord(std::uint64_t r, std::uint64_t d) {
    const std::uint64_t other = d - r; // r > d/2 exactly when r > d - r
    return (static_cast<std::uint64_t>(r != 0 && r != other) << 62) |
           (static_cast<std::uint64_t>(r >= other) << 63);
}
} // namespace detail

// An extended value's encoding, field by field: bit 15 of signExponent is the sign, its low 15 bits
// the biased exponent (bias 16383; 0 for zeros and subnormals, 0x7FFF for infinities and NaNs), and
// significand holds all 64 bits, the integer bit included. Code that must see the bits (exact
// decimal texts, the elementary functions) goes through bitsOf and fromBits, never through a type.
struct ExtBits {
    std::uint64_t significand;
    std::uint16_t signExponent;
    friend bool operator==(const ExtBits&, const ExtBits&) = default;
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
    // The platform's long double: exact both ways where it is the x87 format (so code written with
    // long double literals means the same); elsewhere exact towards long double and rounded once on
    // the way back (long double is then binary128 or double).
    SoftExt(long double v); // NOLINT: exact on x86
    explicit operator long double() const;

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

    // The operations, one function each. + - * / take a short inline path when both operands are
    // normal numbers and the result is one too, and leave everything else to the general functions.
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
    // a * 2^k, exact unless the result leaves the normal range (then rounded once, to a subnormal,
    // zero or an infinity); NaNs are made quiet. As scalbn does for long double.
    static SoftExt scaleBy(SoftExt a, int k);
    // The binary exponent e of a finite non-zero value, 2^e <= |a| < 2^(e+1), subnormals included;
    // INT_MIN for zeros and NaNs, INT_MAX for infinities. As ilogb does for long double on x86.
    static int exponentOf(SoftExt a);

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
    static SoftExt addGeneral(SoftExt a, SoftExt b);
    static SoftExt subGeneral(SoftExt a, SoftExt b);
    static SoftExt mulGeneral(SoftExt a, SoftExt b);
    static SoftExt divGeneral(SoftExt a, SoftExt b);

    using U128 = detail::U128;
    static constexpr std::int32_t Bias = 16383;
    // A normal number: exponent field 1 to 0x7FFE and the integer bit set.
    static constexpr bool isNormal(SoftExt a) {
        return static_cast<std::uint16_t>((a.se_ & 0x7FFFu) - 1u) < 0x7FFEu && (a.sig_ & IntegerBit) != 0;
    }
    // The shared rounding for a result with the top bit of bits set and a biased exponent: the short
    // way while it stays a normal number, otherwise the general routine (underflow, overflow).
    static SoftExt round(bool negative, std::int32_t exponent, U128 bits) {
        if (exponent < 1 || exponent > 0x7FFD)
            return roundGeneral(negative, exponent, bits);
        auto sig = static_cast<std::uint64_t>(bits >> 64);
        const auto rest = static_cast<std::uint64_t>(bits);
        // Without branches: whether a result rounds up is as good as random.
        const bool up = (rest > IntegerBit) | ((rest == IntegerBit) & ((sig & 1) != 0));
        sig += static_cast<std::uint64_t>(up);
        if (sig == 0) { // carried out of the significand: 1.0 times the next power of two
            sig = IntegerBit;
            ++exponent;
        }
        return SoftExt(sig, static_cast<std::uint16_t>(static_cast<std::uint32_t>(exponent) |
                                                       (negative ? 0x8000u : 0u)));
    }
    static SoftExt roundGeneral(bool negative, std::int32_t exponent, U128 bits);
    // The cores of + - * /, on signs, biased exponents and significands: the operands of the inline
    // paths, and those of the general functions once they have dealt with their special operands
    // (subnormals as they stand for + and -, normalised for * and /).
    static SoftExt addCore(bool nx, std::int32_t ex, std::uint64_t sx, bool ny, std::int32_t ey,
                           std::uint64_t sy);
    static SoftExt mulCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                           std::uint64_t sy);
    static SoftExt divCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                           std::uint64_t sy);

    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;
};

inline SoftExt SoftExt::add(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return addGeneral(a, b);
    return addCore(a.signBit(), a.se_ & 0x7FFF, a.sig_, b.signBit(), b.se_ & 0x7FFF, b.sig_);
}

inline SoftExt SoftExt::sub(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return subGeneral(a, b);
    return addCore(a.signBit(), a.se_ & 0x7FFF, a.sig_, !b.signBit(), b.se_ & 0x7FFF, b.sig_);
}

inline SoftExt SoftExt::mul(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return mulGeneral(a, b);
    return mulCore(a.signBit() != b.signBit(), a.se_ & 0x7FFF, a.sig_, b.se_ & 0x7FFF, b.sig_);
}

inline SoftExt SoftExt::div(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return divGeneral(a, b);
    return divCore(a.signBit() != b.signBit(), a.se_ & 0x7FFF, a.sig_, b.se_ & 0x7FFF, b.sig_);
}

// x + y: the sign of the larger magnitude, and the sum or difference of the magnitudes.
inline SoftExt SoftExt::addCore(bool nx, std::int32_t ex, std::uint64_t sx, bool ny, std::int32_t ey,
                                std::uint64_t sy) {
    if (ey > ex || (ey == ex && sy > sx)) { // |x| >= |y| from here on
        std::swap(nx, ny);
        std::swap(ex, ey);
        std::swap(sx, sy);
    }
    // Both significands at bit 126, a bit left free above for a carry; what y's shift pushes out
    // only counts as non-zero ("jammed" into the lowest bit), which is all the rounding needs.
    const U128 big = static_cast<U128>(sx) << 63;
    const U128 small = detail::shiftRightJam(static_cast<U128>(sy) << 63, ex - ey);
    const U128 sum = nx == ny ? big + small : big - small;
    if (sum == 0)
        return SoftExt(); // x - x is +0 when rounding to nearest
    const int shift = detail::countLeadingZeros(sum);
    return round(nx, ex + 1 - shift, sum << shift);
}

inline SoftExt SoftExt::mulCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                                std::uint64_t sy) {
    U128 product = static_cast<U128>(sx) * sy; // in [2^126, 2^128)
    std::int32_t exponent = ex + ey - Bias + 1;
    if ((product >> 127) == 0) {
        product <<= 1;
        --exponent;
    }
    return round(negative, exponent, product);
}

// A quotient of exactly 64 bits: the dividend lies in [2^63, 2^64) times the divisor, so one
// division of 128 by 64 bits gives it with its remainder.
inline SoftExt SoftExt::divCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                                std::uint64_t sy) {
    std::int32_t exponent = ex - ey + Bias;
    U128 dividend = static_cast<U128>(sx) << 63;
    if (sx < sy) {
        dividend <<= 1;
        --exponent;
    }
    std::uint64_t remainder;
    const std::uint64_t q = detail::divide128by64(dividend, sy, remainder);
    return round(negative, exponent, (static_cast<U128>(q) << 64) | detail::roundingWord(remainder, sy));
}

} // namespace meandiff::fp
