#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// The 128-bit integer primitives of the number layer, each written once with its contract: our
// software type, the exact decimal conversions, the elementary functions and the F sum's start all
// build on these. Every one is exact integer arithmetic: the same bits on every machine.
//
// Where the machine has no 128-bit product of two 64-bit numbers, no 128-by-64-bit division and no
// 128-bit shifts (WebAssembly), the compiler turns each unsigned __int128 product, quotient and
// shift by a variable count into a call to its runtime library's general 128-bit routines, whose
// results come back through memory and cost more than the rest of an operation of our software type.
// There the products, the divisions and the shifts are written on 64-bit words and 32-bit digits
// instead. The soft build on x86 takes the same way, so that the comparison with the x87 there runs
// the very code that WebAssembly runs.
#if defined(__wasm__) || defined(MEANDIFF_SOFT_EXT)
#define MEANDIFF_WIDE_BY_WORDS 1
#endif

// Inlined wherever it is called, for the primitives here and the short paths of our software type.
// In WebAssembly a call hands a 128-bit value or a structure over through memory, which costs a
// loop of extended operations more than the arithmetic itself, and the compiler's own inlining
// stops short in the large functions that run the sums. Elsewhere the compiler's choice measures
// faster (forced inlining makes the native loops slower), so there it is left to the compiler.
#if defined(__wasm__)
#define MEANDIFF_INLINE [[gnu::always_inline]] inline
#else
#define MEANDIFF_INLINE inline
#endif

namespace meandiff::fp::wide {

__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 S128;

MEANDIFF_INLINE constexpr std::uint64_t high(U128 v) { return static_cast<std::uint64_t>(v >> 64); }
MEANDIFF_INLINE constexpr std::uint64_t low(U128 v) { return static_cast<std::uint64_t>(v); }
MEANDIFF_INLINE constexpr U128 join(std::uint64_t high, std::uint64_t low) {
    return (static_cast<U128>(high) << 64) | low;
}

// The number of zero bits above the highest set bit: 0 to 127, and 128 for v = 0.
MEANDIFF_INLINE constexpr int countLeadingZeros(U128 v) {
    return high(v) != 0 ? std::countl_zero(high(v)) : 64 + std::countl_zero(low(v));
}

// v << count for 0 <= count < 128.
MEANDIFF_INLINE constexpr U128 shiftLeft(U128 v, int count) {
#if defined(MEANDIFF_WIDE_BY_WORDS)
    if (count == 0)
        return v;
    if (count >= 64)
        return join(low(v) << (count - 64), 0);
    return join((high(v) << count) | (low(v) >> (64 - count)), low(v) << count);
#else
    return v << count;
#endif
}

// v shifted right by count (any count >= 0), with every bit shifted out ORed into the lowest bit
// ("jammed"), so that a later rounding still sees that something was lost.
MEANDIFF_INLINE constexpr U128 shiftRightJam(U128 v, std::int32_t count) {
    if (count <= 0)
        return v;
    if (count >= 128)
        return v != 0 ? 1 : 0;
#if defined(MEANDIFF_WIDE_BY_WORDS)
    const std::uint64_t h = high(v), l = low(v);
    if (count < 64)
        return join(h >> count, (l >> count) | (h << (64 - count)) | ((l << (64 - count)) != 0 ? 1 : 0));
    if (count == 64)
        return join(0, h | (l != 0 ? 1 : 0));
    const int c = count - 64; // 1 to 63
    return join(0, (h >> c) | (((h << (64 - c)) | l) != 0 ? 1 : 0));
#else
    const U128 lost = v & ((static_cast<U128>(1) << count) - 1);
    return (v >> count) | (lost != 0 ? 1 : 0);
#endif
}

// The full product of two 64-bit numbers. Where the primitives go by words, four products of
// 32-bit digits: WebAssembly has no 64-by-64-bit product of 128 bits, and the runtime library's
// general 128-bit product comes back through memory.
MEANDIFF_INLINE constexpr U128 multiply64(std::uint64_t a, std::uint64_t b) {
#if defined(MEANDIFF_WIDE_BY_WORDS)
    constexpr std::uint64_t Low32 = 0xFFFFFFFFu;
    const std::uint64_t al = a & Low32, ah = a >> 32, bl = b & Low32, bh = b >> 32;
    const std::uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    const std::uint64_t mid = (ll >> 32) + (lh & Low32) + (hl & Low32); // below 3 * 2^32
    return join(hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & Low32));
#else
    return U128{a} * b;
#endif
}

// multiply64(a, w << 32) for a whole number w below 2^32: the product of a significand and that of
// a small whole number as our type holds it, whose low word is zero. Two digit products where the
// primitives go by words.
MEANDIFF_INLINE constexpr U128 multiplyShifted32(std::uint64_t a, std::uint64_t w) {
#if defined(MEANDIFF_WIDE_BY_WORDS)
    const std::uint64_t l = (a & 0xFFFFFFFFu) * w, h = (a >> 32) * w; // h + l / 2^32 < 2^64
    return join(h + (l >> 32), l << 32);
#else
    return multiply64(a, w << 32);
#endif
}

// The full product of two 128-bit numbers, as its upper and lower 128 bits.
struct U256 {
    U128 high;
    U128 low;
};

constexpr U256 multiply(U128 a, U128 b) {
    const U128 p00 = multiply64(low(a), low(b)), p01 = multiply64(low(a), high(b));
    const U128 p10 = multiply64(high(a), low(b)), p11 = multiply64(high(a), high(b));
    const U128 mid = (p00 >> 64) + low(p01) + low(p10); // below 3 * 2^64: no carry lost
    return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), join(low(mid), low(p00))};
}

// A positive number with a significand of 128 bits, sig * 2^(exp - 127) with 2^127 <= sig < 2^128:
// for a power that must keep more bits than an extended value's 64 (the start of the F sum).
struct Wide {
    U128 sig;
    std::int64_t exp;
};

// The product of two Wide numbers, its significand truncated to the upper 128 bits of the 256-bit
// product: below the exact product by less than 2^-127 of it.
constexpr Wide operator*(Wide a, Wide b) {
    const U256 p = multiply(a.sig, b.sig); // in [2^254, 2^256)
    if (p.high >> 127)
        return {p.high, a.exp + b.exp + 1};
    return {(p.high << 1) | (p.low >> 127), a.exp + b.exp};
}

// floor(a * b / 2^128): the upper half of the product, exactly.
constexpr U128 mulHigh(U128 a, U128 b) { return multiply(a, b).high; }

// floor(a * b / 2^64): the upper 128 bits of the 192-bit product, exactly.
constexpr U128 mulHigh64(std::uint64_t a, U128 b) {
    return multiply64(a, high(b)) + (multiply64(a, low(b)) >> 64);
}

#if defined(MEANDIFF_WIDE_BY_WORDS)
// divide128by64's contract, as long division in 32-bit digits with the divisor shifted until its
// top bit is set (as in Hacker's Delight): a quotient digit estimated from the top 64 bits of what
// is left over the divisor's top digit is at most 2 too large, and the test against its second
// digit mends it. Every division below has a quotient of at most 33 bits, and every difference
// fits 64 bits.
inline std::uint64_t divide128by64Long(U128 dividend, std::uint64_t divisor, std::uint64_t& remainder) {
    constexpr std::uint64_t Low32 = 0xFFFFFFFFu;
    const int s = std::countl_zero(divisor);
    const std::uint64_t v = divisor << s;
    const std::uint64_t vTop = v >> 32, vNext = v & Low32;
    const std::uint64_t top = s == 0 ? high(dividend) : (high(dividend) << s) | (low(dividend) >> (64 - s));
    const std::uint64_t rest = low(dividend) << s;
    const auto digit = [vTop, vNext](std::uint64_t part, std::uint64_t next) {
        std::uint64_t q = part / vTop;
        std::uint64_t r = part - q * vTop;
        while ((q >> 32) != 0 || q * vNext > ((r << 32) | next)) {
            --q;
            r += vTop;
            if ((r >> 32) != 0)
                break;
        }
        return q;
    };
    const std::uint64_t q1 = digit(top, rest >> 32);
    const std::uint64_t middle = (top << 32) + (rest >> 32) - q1 * v; // below v: exact mod 2^64
    const std::uint64_t q0 = digit(middle, rest & Low32);
    remainder = ((middle << 32) + (rest & Low32) - q0 * v) >> s;
    return (q1 << 32) | q0;
}
#endif

// floor(dividend / divisor) and the remainder, for a dividend whose upper word is below the divisor
// (so that the quotient fits 64 bits): one hardware division on x86-64, the library's general one
// where the machine has no such division of its own, and where the primitives go by words, long
// division in 32-bit digits.
MEANDIFF_INLINE std::uint64_t divide128by64(U128 dividend, std::uint64_t divisor, std::uint64_t& remainder) {
#if defined(MEANDIFF_WIDE_BY_WORDS)
    return divide128by64Long(dividend, divisor, remainder);
#elif defined(__x86_64__)
    std::uint64_t q;
    __asm__("divq %4" : "=a"(q), "=d"(remainder) : "a"(low(dividend)), "d"(high(dividend)), "rm"(divisor));
    return q;
#else
    const U128 q = dividend / divisor;
    remainder = low(dividend - q * divisor);
    return low(q);
#endif
}

// Division by a whole number of 32 bits, d in [2^31, 2^32), through its reciprocal: where the
// machine's division is one 64-bit division at a time (WebAssembly), a quotient of 64 bits takes two
// of them in a row, each waiting for the other, while the reciprocal depends on d alone. A loop that
// divides by its counter can work the reciprocal out ahead, and the quotient then waits only for
// products.
//
// reciprocal32(d) = floor((2^96 - 1) / d) - 2^64, which lies in [0, 2^64): two digits of long
// division, (2^64 - 1) / d (in [2^32, 2^33)) and then the rest with the last 32 bits.
MEANDIFF_INLINE constexpr std::uint64_t reciprocal32(std::uint64_t d) {
    constexpr std::uint64_t Ones = ~std::uint64_t{0};
    const std::uint64_t high = Ones / d;
    const std::uint64_t rest = Ones - high * d;             // below d < 2^32
    return (high << 32) + ((rest << 32) | 0xFFFFFFFFu) / d; // the 2^64 falls off the top
}

// floor(n * 2^shift / d) and its remainder, for d in [2^31, 2^32), v = reciprocal32(d), and a shift
// of 31 or 32 that keeps the quotient below 2^64 (32 only for n < d * 2^32). With V = 2^64 + v =
// 2^96 / d - e for some 0 < e <= 1, floor(n * V / 2^64) = n + floor(n * v / 2^64) lies below
// n * 2^32 / d by n * e / 2^64 < 1, so it is floor(n * 2^32 / d) or one less (65 bits, the top one
// as the carry of the sum), and its half is floor(n * 2^31 / d) or one less. The remainder for the
// estimate is then below 2d < 2^64, so the words' arithmetic modulo 2^64 gives it exactly, and it
// says which.
MEANDIFF_INLINE constexpr std::uint64_t divideByReciprocal(std::uint64_t n, int shift, std::uint64_t d,
                                                           std::uint64_t v, std::uint64_t& remainder) {
    const std::uint64_t estimate = n + high(multiply64(n, v));
    const std::uint64_t carry = estimate < n ? 1 : 0;
    std::uint64_t q = shift == 32 ? estimate : (estimate >> 1) | (carry << 63);
    std::uint64_t r = (n << shift) - q * d;
    if (r >= d) {
        ++q;
        r -= d;
    }
    remainder = r;
    return q;
}

// floor(sqrt(v)) for v in [2^126, 2^128), which lies in [2^63, 2^64), and the remainder
// v - root^2 (at most 2 * root). The exact root lies above root + 1/2 exactly when the remainder
// exceeds root: (root + 1/2)^2 = root^2 + root + 1/4 is never a whole number, so never a tie.
inline std::uint64_t squareRoot(U128 v, U128& remainder) {
    // A double estimate is good to about 2^11 here; one Newton step from it gets within 1, and the
    // two loops settle the last unit with exact integers.
    const double estimate = std::sqrt(static_cast<double>(v));
    U128 r = estimate >= 18446744073709551615.0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
    r = (r + v / r) / 2;
    if (r > ~std::uint64_t{0})
        r = ~std::uint64_t{0};
    while (r * r > v)
        --r;
    U128 rest = v - r * r;
    while (rest > 2 * r) { // (r + 1)^2 <= v
        rest -= 2 * r + 1;
        ++r;
    }
    remainder = rest;
    return low(r);
}

// The rounding word: the 64 bits below a result's last place, scaled so that HalfUnit is exactly
// half a unit of that place. Rounding to nearest only asks whether it is zero, below, at or above
// half; a shift further right keeps that answer as long as the lost bits are jammed.
inline constexpr std::uint64_t HalfUnit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t BelowHalf = std::uint64_t{1} << 62;              // non-zero, under half
inline constexpr std::uint64_t AboveHalf = HalfUnit | (std::uint64_t{1} << 62); // over half

// Whether kept + rest / 2^64 rounds up to kept + 1: to nearest, ties to even. Without branches:
// whether a result rounds up is as good as random. Half a unit, less one unless kept is odd, carries
// out of the word exactly when rest is over half, or at half with kept odd: one addition and one
// comparison on the path of a result, which every operation waits for.
MEANDIFF_INLINE constexpr bool roundsUp(std::uint64_t kept, std::uint64_t rest) {
    return rest + (HalfUnit - 1 + (kept & 1)) < rest;
}

// The rounding word of a quotient whose remainder is r on division by d (r < d): 0, BelowHalf,
// HalfUnit or AboveHalf as r is zero, below, at or above d/2. Without branches.
MEANDIFF_INLINE constexpr std::uint64_t roundingWord(std::uint64_t r, std::uint64_t d) {
    const std::uint64_t other = d - r; // r > d/2 exactly when r > d - r
    return (static_cast<std::uint64_t>(r != 0 && r != other) << 62) |
           (static_cast<std::uint64_t>(r >= other) << 63);
}

} // namespace meandiff::fp::wide
