#pragma once

#include "engine/ext80/format.h"
#include "engine/ext80/wide.h"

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
// whole significands in 128-bit integers (engine/ext80/wide.h), and hands its result to one shared
// rounding routine. The encoding's fields are those of engine/ext80/format.h.
namespace meandiff::fp {

// The term step's one pass (engine/ext80/termstep.h), a friend of the type.
class SoftExt;
class Divisor;
SoftExt productQuotient(std::int64_t c, SoftExt x, SoftExt r, Divisor k);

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

    MEANDIFF_INLINE friend SoftExt operator+(SoftExt a, SoftExt b) { return add(a, b); }
    MEANDIFF_INLINE friend SoftExt operator-(SoftExt a, SoftExt b) { return sub(a, b); }
    MEANDIFF_INLINE friend SoftExt operator*(SoftExt a, SoftExt b) { return mul(a, b); }
    MEANDIFF_INLINE friend SoftExt operator/(SoftExt a, SoftExt b) { return div(a, b); }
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

    constexpr SoftExt negated() const { return SoftExt(sig_, static_cast<std::uint16_t>(se_ ^ SignBit)); }
    constexpr SoftExt magnitude() const {
        return SoftExt(sig_, static_cast<std::uint16_t>(se_ & ExponentMask));
    }
    constexpr bool isNaN() const {
        // Every encoding the x87 refuses as an operand counts as a NaN: it only ever yields one.
        return (field() == MaxField && sig_ != IntegerBit) || isUnsupported();
    }
    constexpr bool isInf() const { return field() == MaxField && sig_ == IntegerBit; }
    constexpr bool signBit() const { return (se_ & SignBit) != 0; }

private:
    // The step from one term of a sum to the next (engine/ext80/termstep.h) makes its three operations
    // in one pass on the significands, with the rounding and the quotients of the inline paths here.
    friend SoftExt productQuotient(std::int64_t c, SoftExt x, SoftExt r, Divisor k);

    enum class Order { Less, Equal, Greater, Unordered };

    constexpr SoftExt(std::uint64_t sig, std::uint16_t se) : sig_(sig), se_(se) {}
    static constexpr SoftExt fromUint64(std::uint64_t v, bool negative) {
        if (v == 0)
            return SoftExt(0, signExponent(negative, 0));
        const int shift = std::countl_zero(v);
        return SoftExt(v << shift, signExponent(negative, static_cast<std::uint32_t>(Bias + 63 - shift)));
    }
    constexpr std::int32_t field() const { return se_ & ExponentMask; }
    // A non-zero exponent field without the integer bit: an unnormal, pseudo-infinity or
    // pseudo-NaN, which the x87 treats as an invalid operand.
    constexpr bool isUnsupported() const { return field() != 0 && (sig_ & IntegerBit) == 0; }
    static Order compare(SoftExt a, SoftExt b);
    static SoftExt addGeneral(SoftExt a, SoftExt b);
    static SoftExt subGeneral(SoftExt a, SoftExt b);
    static SoftExt mulGeneral(SoftExt a, SoftExt b);
    static SoftExt divGeneral(SoftExt a, SoftExt b);
    // A copy of v made field by field. The inline paths hand their general functions copies and take
    // a copy of what comes back: in WebAssembly a structure goes to a call and comes back through
    // memory, and a value the inline path shared with such a call would live in memory on the inline
    // path as well, each operation of a loop waiting for a store and a load.
    static constexpr SoftExt copy(SoftExt v) { return SoftExt(v.sig_, v.se_); }

    using U128 = wide::U128;
    // A normal number: exponent field 1 to MaxField - 1 and the integer bit set.
    static constexpr bool isNormal(SoftExt a) {
        return static_cast<std::uint16_t>(a.field() - 1) < MaxField - 1 && (a.sig_ & IntegerBit) != 0;
    }
    // The rounding every operation shares: bits rounded to their upper word, to nearest with ties to
    // even, and one more in the exponent when that carries out of the word (1.0 times the next power
    // of two). For a result with its top bit set that stays a normal number.
    MEANDIFF_INLINE static std::uint64_t roundedWord(U128 bits, std::int32_t& exponent) {
        std::uint64_t sig = wide::high(bits);
        sig += static_cast<std::uint64_t>(wide::roundsUp(sig, wide::low(bits)));
        if (sig == 0) [[unlikely]] {
            sig = IntegerBit;
            ++exponent;
        }
        return sig;
    }
    // Whether a result with this biased exponent is rounded the short way: it stays a normal number
    // even if the rounding carries.
    static constexpr bool roundsShort(std::int32_t exponent) {
        return exponent >= 1 && exponent <= MaxField - 2;
    }
    // A result with the top bit of bits set and a biased exponent, rounded: the short way while it
    // stays a normal number, otherwise the general routine (underflow, overflow).
    MEANDIFF_INLINE static SoftExt round(bool negative, std::int32_t exponent, U128 bits) {
        if (!roundsShort(exponent))
            return copy(roundGeneral(negative, exponent, bits));
        const std::uint64_t sig = roundedWord(bits, exponent);
        return SoftExt(sig, signExponent(negative, static_cast<std::uint32_t>(exponent)));
    }
    static SoftExt roundGeneral(bool negative, std::int32_t exponent, U128 bits);
    // The product of two significands of normal numbers, in [2^126, 2^128), with its top bit brought
    // to bit 127: one place up, and the exponent one less, when it lies below 2^127.
    MEANDIFF_INLINE static U128 normalizedProduct(U128 product, std::int32_t& exponent) {
        if ((product >> 127) != 0)
            return product;
        --exponent;
        return product << 1;
    }
    // The quotient of two significands of normal numbers as round() takes it: its 64 bits, and the
    // rounding word below them. The exponent one less when sx < sy (the quotient starts a place
    // lower).
    static U128 quotient(std::uint64_t sx, std::uint64_t sy, std::int32_t& exponent);
    // quotient() for sy = d * 2^32 with d in [2^31, 2^32), through d's reciprocal (wide.h).
    static U128 quotientByReciprocal(std::uint64_t sx, std::uint64_t d, std::uint64_t reciprocal,
                                     std::int32_t& exponent);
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

MEANDIFF_INLINE SoftExt SoftExt::add(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return copy(addGeneral(copy(a), copy(b)));
    return addCore(a.signBit(), a.field(), a.sig_, b.signBit(), b.field(), b.sig_);
}

MEANDIFF_INLINE SoftExt SoftExt::sub(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return copy(subGeneral(copy(a), copy(b)));
    return addCore(a.signBit(), a.field(), a.sig_, !b.signBit(), b.field(), b.sig_);
}

MEANDIFF_INLINE SoftExt SoftExt::mul(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return copy(mulGeneral(copy(a), copy(b)));
    return mulCore(a.signBit() != b.signBit(), a.field(), a.sig_, b.field(), b.sig_);
}

MEANDIFF_INLINE SoftExt SoftExt::div(SoftExt a, SoftExt b) {
    if (!isNormal(a) || !isNormal(b))
        return copy(divGeneral(copy(a), copy(b)));
    return divCore(a.signBit() != b.signBit(), a.field(), a.sig_, b.field(), b.sig_);
}

// x + y: the sign of the larger magnitude, and the sum or difference of the magnitudes.
MEANDIFF_INLINE SoftExt SoftExt::addCore(bool nx, std::int32_t ex, std::uint64_t sx, bool ny, std::int32_t ey,
                                         std::uint64_t sy) {
    if (ey > ex || (ey == ex && sy > sx)) { // |x| >= |y| from here on
        std::swap(nx, ny);
        std::swap(ex, ey);
        std::swap(sx, sy);
    }
    if (nx == ny && (sx & IntegerBit) != 0) {
        // The sum of a normal x and a smaller y, as the sums of the series make it: y's significand
        // moved to x's place is one word to add and, below it, what the shift pushes out (jammed),
        // which is already the rounding word. On 64-bit words throughout, the top bit's place known.
        const U128 moved = wide::shiftRightJam(wide::join(sy, 0), ex - ey);
        std::uint64_t sum = sx + wide::high(moved);
        std::uint64_t rest = wide::low(moved);
        if (sum < sx) { // carried out of the word: one place down, its lowest bit joins the rest
            rest = (sum << 63) | (rest >> 1) | (rest & 1);
            sum = IntegerBit | (sum >> 1);
            ++ex;
        }
        return round(nx, ex, wide::join(sum, rest));
    }
    // Both significands at bit 126, a bit left free above for a carry; what y's shift pushes out
    // only counts as non-zero ("jammed" into the lowest bit), which is all the rounding needs.
    const U128 big = wide::join(sx >> 1, sx << 63);
    const U128 small = wide::shiftRightJam(wide::join(sy >> 1, sy << 63), ex - ey);
    const U128 sum = nx == ny ? big + small : big - small;
    if (sum == 0)
        return SoftExt(); // x - x is +0 when rounding to nearest
    const int shift = wide::countLeadingZeros(sum);
    return round(nx, ex + 1 - shift, wide::shiftLeft(sum, shift));
}

MEANDIFF_INLINE SoftExt SoftExt::mulCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                                         std::uint64_t sy) {
    std::int32_t exponent = ex + ey - Bias + 1;
    const U128 bits = normalizedProduct(wide::multiply64(sx, sy), exponent);
    return round(negative, exponent, bits);
}

MEANDIFF_INLINE SoftExt SoftExt::divCore(bool negative, std::int32_t ex, std::uint64_t sx, std::int32_t ey,
                                         std::uint64_t sy) {
    std::int32_t exponent = ex - ey + Bias;
    const U128 bits = quotient(sx, sy, exponent);
    return round(negative, exponent, bits);
}

// A quotient of exactly 64 bits: the dividend lies in [2^63, 2^64) times the divisor.
MEANDIFF_INLINE wide::U128 SoftExt::quotient(std::uint64_t sx, std::uint64_t sy, std::int32_t& exponent) {
#if defined(MEANDIFF_WIDE_BY_WORDS)
    // A divisor of at most 32 significant bits (a whole number below 2^32, as the sums divide by at
    // every term) through its reciprocal: two divisions that wait only for the divisor, then products.
    if ((sy & 0xFFFFFFFFu) == 0)
        return quotientByReciprocal(sx, sy >> 32, wide::reciprocal32(sy >> 32), exponent);
#endif
    // sx * 2^63, or sx * 2^64 when sx < sy, written by words (a shift by either amount would be one
    // of variable length), divided by sy at once.
    const bool below = sx < sy;
    exponent -= below ? 1 : 0;
    const U128 dividend = below ? wide::join(sx, 0) : wide::join(sx >> 1, sx << 63);
    std::uint64_t remainder;
    const std::uint64_t q = wide::divide128by64(dividend, sy, remainder);
    return wide::join(q, wide::roundingWord(remainder, sy));
}

// The quotient of sx * 2^31, or of sx * 2^32 when sx < sy, by d.
MEANDIFF_INLINE wide::U128 SoftExt::quotientByReciprocal(std::uint64_t sx, std::uint64_t d,
                                                         std::uint64_t reciprocal, std::int32_t& exponent) {
    const bool below = sx < d << 32;
    exponent -= below ? 1 : 0;
    std::uint64_t remainder;
    const std::uint64_t q = wide::divideByReciprocal(sx, below ? 32 : 31, d, reciprocal, remainder);
    return wide::join(q, wide::roundingWord(remainder, d));
}

} // namespace meandiff::fp
