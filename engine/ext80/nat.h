#pragma once

#include "engine/ext80/wide.h"

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

// A natural number of any size, for the two places where 128 bits are not enough: the exact
// decimal conversions (powers of five up to 5^4951, numbers typed with any count of digits) and
// the accurate evaluations of exp, ln and atan (fixed point at 256 bits and more). Neither is a hot
// path, so the algorithms are the schoolbook ones, on 64-bit words with the 128-bit primitives of
// wide.h; every operation is exact (divisions floor), so the results are the same everywhere.
namespace meandiff::fp {

class Nat {
public:
    Nat() = default; // zero
    explicit Nat(wide::U128 v);
    // 2^n for n >= 0.
    static Nat power2(std::int64_t n);
    // The number a decimal text spells: digits holds only '0' to '9' (none means zero).
    static Nat fromDecimal(std::string_view digits);

    bool isZero() const { return words_.empty(); }
    // The number of bits up to the highest set one: 0 for zero.
    std::int64_t bitLength() const;
    // floor(a / 2^pos) mod 2^64, for any pos: the bits below bit 0 read as zeros.
    std::uint64_t bitsAt(std::int64_t pos) const;
    // Whether a mod 2^pos is non-zero (never for pos <= 0).
    bool anyBitsBelow(std::int64_t pos) const;
    // a mod 2^64, a mod 2^128 and a mod 2^n.
    std::uint64_t low64() const { return word(0); }
    wide::U128 low128() const { return wide::join(word(1), word(0)); }
    Nat lowBits(std::int64_t n) const;

    friend std::strong_ordering operator<=>(const Nat& a, const Nat& b);
    friend bool operator==(const Nat& a, const Nat& b) { return a.words_ == b.words_; }

    friend Nat operator+(const Nat& a, const Nat& b);
    // a - b for a >= b.
    friend Nat operator-(Nat a, const Nat& b);
    friend Nat operator*(const Nat& a, const Nat& b);
    friend Nat operator*(Nat a, std::uint64_t m) {
        a.mulAdd(m, 0);
        return a;
    }
    // a = a * m + add, in place.
    void mulAdd(std::uint64_t m, std::uint64_t add);
    // a = a * 5^n for n >= 0, in place.
    void mulPow5(std::int64_t n);
    Nat operator<<(std::int64_t n) const;
    Nat operator>>(std::int64_t n) const;

    // floor(a / d) for d > 0, and its remainder.
    static Nat divide(const Nat& a, std::uint64_t d, std::uint64_t& remainder);
    static Nat divide(const Nat& a, const Nat& d, Nat& remainder);
    friend Nat operator/(const Nat& a, std::uint64_t d) {
        std::uint64_t unused;
        return divide(a, d, unused);
    }
    friend Nat operator/(const Nat& a, const Nat& d) {
        Nat unused;
        return divide(a, d, unused);
    }

private:
    std::uint64_t word(std::size_t i) const { return i < words_.size() ? words_[i] : 0; }
    void trim();

    // Least significant first, no zero words on top: zero is empty.
    std::vector<std::uint64_t> words_;
};

} // namespace meandiff::fp
