/*
 * Arithmetic on non-negative whole numbers of any size, held as 64-bit words with the lowest
 * first. Results are kept without zero words at the top, so zero is the empty vector; comparison
 * and bit length rely on that form. Sums, products and borrows pass through 128-bit intermediates
 * whose upper half carries into the next word. The decimal conversions build a number from digits,
 * scale it by powers of 5 and shifts, divide, then read the leading bits with bitsAt and reduce
 * the rest to a sticky bit with anyBitsBelow.
 */
#include "engine/ext80/nat.h"

#include <algorithm>
#include <bit>

namespace meandiff::fp {

using wide::U128;

Nat::Nat(U128 v) {
    for (; v != 0; v >>= 64)
        words_.push_back(wide::low(v));
}

// Needs n >= 0. The one set bit is in the top word, so nothing has to be trimmed: n = 130 gives
// three words, the last 1 << 2.
Nat Nat::power2(std::int64_t n) {
    Nat r;
    r.words_.assign(static_cast<std::size_t>(n / 64 + 1), 0);
    r.words_.back() = std::uint64_t{1} << (n % 64);
    return r;
}

Nat Nat::fromDecimal(std::string_view digits) {
    // Nineteen digits at a time: 10^19 is the largest power of ten in 64 bits.
    Nat a;
    std::size_t i = 0;
    while (i < digits.size()) {
        const std::size_t n = std::min<std::size_t>(19, digits.size() - i);
        std::uint64_t chunk = 0;
        std::uint64_t scale = 1;
        for (std::size_t k = 0; k < n; ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i] - '0');
            scale *= 10;
        }
        // The last chunk may be shorter, so scale is 10^n for the digits actually read: 21 digits
        // go in as 19 with scale 10^19, then 2 with scale 100. Leading zero chunks leave the
        // number empty.
        a.mulAdd(scale, chunk);
    }
    return a;
}

// Restores the form without top zeros after any step that may have cleared the upper words.
void Nat::trim() {
    while (!words_.empty() && words_.back() == 0)
        words_.pop_back();
}

std::int64_t Nat::bitLength() const {
    if (words_.empty())
        return 0;
    return 64 * static_cast<std::int64_t>(words_.size()) - std::countl_zero(words_.back());
}

std::uint64_t Nat::bitsAt(std::int64_t pos) const {
    // Words below 0 read as zero: floor division, so that a negative pos lands in word -1.
    const std::int64_t index = pos >= 0 ? pos / 64 : (pos - 63) / 64;
    // In 0 to 63 for a negative pos too: pos = -5 gives index -1 and shift 59, so the result is
    // word 0 moved up by 5 with zeros beneath.
    const auto shift = static_cast<unsigned>(pos - index * 64);
    const auto at = [this](std::int64_t i) { return i >= 0 ? word(static_cast<std::size_t>(i)) : 0; };
    const std::uint64_t lowPart = at(index) >> shift;
    // A shift by 64 is undefined, hence the separate case for a word-aligned pos.
    return shift == 0 ? lowPart : lowPart | (at(index + 1) << (64 - shift));
}

bool Nat::anyBitsBelow(std::int64_t pos) const {
    if (pos <= 0)
        return false;
    // Capped at the word count, since pos may lie far above the top bit.
    const auto full = static_cast<std::size_t>(std::min<std::int64_t>(pos / 64, std::ssize(words_)));
    for (std::size_t i = 0; i < full; ++i)
        if (words_[i] != 0)
            return true;
    const auto bits = static_cast<unsigned>(pos % 64);
    return bits != 0 && (word(static_cast<std::size_t>(pos / 64)) & ((std::uint64_t{1} << bits) - 1)) != 0;
}

// The value modulo 2^n. When n is a multiple of 64 the mask is 0, so the extra word kept is
// cleared and trimmed away.
Nat Nat::lowBits(std::int64_t n) const {
    Nat r = *this;
    const auto keep = static_cast<std::size_t>(n / 64);
    if (keep < r.words_.size()) {
        r.words_.resize(keep + 1);
        r.words_[keep] &= (std::uint64_t{1} << (n % 64)) - 1;
        r.trim();
    }
    return r;
}

std::strong_ordering operator<=>(const Nat& a, const Nat& b) {
    // More words means a larger number only because neither side has zero words at the top.
    if (a.words_.size() != b.words_.size())
        return a.words_.size() <=> b.words_.size();
    for (std::size_t i = a.words_.size(); i-- > 0;)
        if (a.words_[i] != b.words_[i])
            return a.words_[i] <=> b.words_[i];
    return std::strong_ordering::equal;
}

Nat operator+(const Nat& a, const Nat& b) {
    const Nat& longer = a.words_.size() >= b.words_.size() ? a : b;
    const Nat& shorter = &longer == &a ? b : a;
    Nat r;
    r.words_.resize(longer.words_.size() + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < longer.words_.size(); ++i) {
        // At most 2 (2^64 - 1) + 1, so the carry is 0 or 1.
        const U128 sum = U128{longer.words_[i]} + shorter.word(i) + carry;
        r.words_[i] = wide::low(sum);
        carry = wide::high(sum);
    }
    r.words_.back() = carry;
    r.trim();
    return r;
}

// Needs a >= b: a borrow out of the top word is dropped. Callers order the operands first, as the
// signed addition in multiword.cpp does.
Nat operator-(Nat a, const Nat& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
        const U128 diff = U128{a.words_[i]} - b.word(i) - borrow;
        a.words_[i] = wide::low(diff);
        borrow = wide::high(diff) & 1; // all ones when the difference wrapped
    }
    a.trim();
    return a;
}

Nat operator*(const Nat& a, const Nat& b) {
    if (a.isZero() || b.isZero())
        return {};
    Nat r;
    r.words_.assign(a.words_.size() + b.words_.size(), 0);
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.words_.size(); ++j) {
            // Below 2^128: (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
            const U128 t = U128{a.words_[i]} * b.words_[j] + r.words_[i + j] + carry;
            r.words_[i + j] = wide::low(t);
            carry = wide::high(t);
        }
        // Plain assignment is enough: no earlier row has reached this word.
        r.words_[i + b.words_.size()] = carry;
    }
    r.trim();
    return r;
}

// Multiplies by m and adds in place, the addend entering as the first carry. On zero the loop does
// nothing and the addend alone becomes the number.
void Nat::mulAdd(std::uint64_t m, std::uint64_t add) {
    std::uint64_t carry = add;
    for (auto& w : words_) {
        const U128 v = U128{w} * m + carry;
        w = wide::low(v);
        carry = wide::high(v);
    }
    if (carry != 0)
        words_.push_back(carry);
    trim();
}

void Nat::mulPow5(std::int64_t n) {
    constexpr std::uint64_t Pow5_27 = 7450580596923828125u; // the largest power of 5 in 64 bits
    // For n = 60 two passes leave 6, and the last multiplication is by 5^6 = 15625.
    for (; n >= 27; n -= 27)
        mulAdd(Pow5_27, 0);
    std::uint64_t rest = 1;
    for (; n > 0; --n)
        rest *= 5;
    mulAdd(rest, 0);
}

Nat Nat::operator<<(std::int64_t n) const {
    if (isZero())
        return {};
    Nat r;
    const auto wordShift = static_cast<std::size_t>(n / 64);
    const int bitShift = static_cast<int>(n % 64);
    r.words_.assign(words_.size() + wordShift + 1, 0);
    for (std::size_t i = 0; i < words_.size(); ++i) {
        // The |= keeps the bits that the previous word pushed up into this one.
        r.words_[i + wordShift] |= words_[i] << bitShift;
        if (bitShift != 0)
            r.words_[i + wordShift + 1] = words_[i] >> (64 - bitShift);
    }
    r.trim();
    return r;
}

Nat Nat::operator>>(std::int64_t n) const {
    const auto wordShift = static_cast<std::size_t>(n / 64);
    if (wordShift >= words_.size())
        return {};
    const int bitShift = static_cast<int>(n % 64);
    Nat r;
    r.words_.assign(words_.size() - wordShift, 0);
    for (std::size_t i = 0; i < r.words_.size(); ++i) {
        r.words_[i] = words_[i + wordShift] >> bitShift;
        if (bitShift != 0 && i + wordShift + 1 < words_.size())
            r.words_[i] |= words_[i + wordShift + 1] << (64 - bitShift);
    }
    r.trim();
    return r;
}

Nat Nat::divide(const Nat& a, std::uint64_t d, std::uint64_t& remainder) {
    // Word by word from the top: each partial dividend's upper word is the remainder so far, below d.
    Nat q = a;
    std::uint64_t rest = 0;
    // Because rest stays below d, each partial quotient fits in one word.
    for (std::size_t i = q.words_.size(); i-- > 0;)
        q.words_[i] = wide::divide128by64(wide::join(rest, q.words_[i]), d, rest);
    q.trim();
    remainder = rest;
    return q;
}

// Long division by whole words (Knuth's algorithm D): with the divisor shifted so that its top word
// has its top bit set, the quotient word estimated from the top two words of what is left and the
// top two of the divisor is at most 2 too large, and the test against the divisor's second word
// leaves it at most 1 too large, which the rare add-back mends.
Nat Nat::divide(const Nat& a, const Nat& d, Nat& remainder) {
    if (a < d) {
        remainder = a;
        return {};
    }
    // The long division below reads the divisor's second word, so a single-word divisor takes the
    // simpler route.
    if (d.words_.size() == 1) {
        std::uint64_t r = 0;
        Nat q = divide(a, d.words_[0], r);
        remainder = Nat(r);
        return q;
    }
    // Shifting both operands equally leaves the quotient unchanged and multiplies the remainder by
    // 2^shift, which the last step undoes.
    const int shift = std::countl_zero(d.words_.back());
    const std::vector<std::uint64_t> v = (d << shift).words_;
    std::vector<std::uint64_t> u = (a << shift).words_;
    // The shift trims its result, so this guarantees the extra top word that the first quotient
    // step reads.
    u.resize(a.words_.size() + 1, 0);
    const std::size_t n = v.size();
    const std::size_t m = u.size() - n;
    const std::uint64_t vTop = v[n - 1];
    const std::uint64_t vNext = v[n - 2];

    Nat q;
    q.words_.assign(m, 0);
    for (std::size_t j = m; j-- > 0;) {
        const U128 top = wide::join(u[j + n], u[j + n - 1]);
        U128 qhat = top / vTop;
        U128 rhat = top - qhat * vTop;
        // The test on the upper half comes first, so the product is only formed once qhat fits a
        // word and cannot overflow. Once rhat outgrows a word the comparison could no longer
        // succeed, hence the break.
        while (wide::high(qhat) != 0 || qhat * vNext > wide::join(wide::low(rhat), u[j + n - 2])) {
            --qhat;
            rhat += vTop;
            if (wide::high(rhat) != 0)
                break;
        }
        // u[j .. j + n] -= qhat * v, which may go below zero once.
        std::uint64_t carry = 0;
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const U128 p = qhat * v[i] + carry;
            carry = wide::high(p);
            const U128 diff = U128{u[i + j]} - wide::low(p) - borrow;
            u[i + j] = wide::low(diff);
            borrow = wide::high(diff) & 1;
        }
        const U128 diff = U128{u[j + n]} - carry - borrow;
        u[j + n] = wide::low(diff);
        if (wide::high(diff) != 0) { // qhat was one too large: add the divisor back
            --qhat;
            std::uint64_t c = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const U128 sum = U128{u[i + j]} + v[i] + c;
                u[i + j] = wide::low(sum);
                c = wide::high(sum);
            }
            // The carry out of this word cancels the earlier borrow, so its wrap to 2^64 is
            // intended.
            u[j + n] += c;
        }
        q.words_[j] = wide::low(qhat);
    }
    q.trim();
    Nat r;
    // What is left of the dividend is below the divisor, so its low n words hold the whole shifted
    // remainder.
    r.words_.assign(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n));
    r.trim();
    remainder = r >> shift;
    return q;
}

} // namespace meandiff::fp
