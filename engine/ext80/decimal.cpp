#include "engine/ext80/decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace meandiff::fp {
namespace {

using wide::U128;

// An unsigned whole number of any size: 32-bit limbs, least significant first, no zero limbs on
// top (zero is empty). Only what the two conversions need.
using Big = std::vector<std::uint32_t>;

void trim(Big& a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// a = a * m + add
void mulSmall(Big& a, std::uint32_t m, std::uint32_t add = 0) {
    std::uint64_t carry = add;
    for (auto& limb : a) {
        const std::uint64_t v = std::uint64_t{limb} * m + carry;
        limb = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0)
        a.push_back(static_cast<std::uint32_t>(carry));
    trim(a);
}

void mulPow5(Big& a, std::int64_t power) {
    constexpr std::uint32_t Pow5_13 = 1220703125; // the largest power of 5 in 32 bits
    for (; power >= 13; power -= 13)
        mulSmall(a, Pow5_13);
    std::uint32_t rest = 1;
    for (; power > 0; --power)
        rest *= 5;
    mulSmall(a, rest);
}

void shiftLeft(Big& a, std::int64_t count) {
    if (a.empty() || count <= 0)
        return;
    const auto limbs = static_cast<std::size_t>(count / 32);
    const auto bits = static_cast<unsigned>(count % 32);
    if (bits != 0) {
        std::uint32_t carry = 0;
        for (auto& limb : a) {
            const std::uint32_t next = limb >> (32 - bits);
            limb = (limb << bits) | carry;
            carry = next;
        }
        if (carry != 0)
            a.push_back(carry);
    }
    a.insert(a.begin(), limbs, 0);
}

std::int64_t bitLength(const Big& a) {
    if (a.empty())
        return 0;
    return static_cast<std::int64_t>(a.size()) * 32 - std::countl_zero(a.back());
}

std::uint32_t limbAt(const Big& a, std::int64_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : 0;
}

// The 64 bits of a from bit pos up (bits below 0 read as zero).
std::uint64_t bitsAt(const Big& a, std::int64_t pos) {
    std::uint64_t out = 0;
    for (int k = 0; k < 64; k += 32) {
        const std::int64_t p = pos + k;
        const std::int64_t limb = p >= 0 ? p / 32 : (p - 31) / 32;
        const auto shift = static_cast<unsigned>(p - limb * 32);
        std::uint64_t word = limbAt(a, limb) | (std::uint64_t{limbAt(a, limb + 1)} << 32);
        word >>= shift;
        out |= (word & 0xFFFFFFFFu) << k;
    }
    return out;
}

bool anyBitsBelow(const Big& a, std::int64_t pos) {
    if (pos <= 0)
        return false;
    const auto full =
        static_cast<std::size_t>(std::min<std::int64_t>(pos / 32, static_cast<std::int64_t>(a.size())));
    for (std::size_t i = 0; i < full; ++i)
        if (a[i] != 0)
            return true;
    const auto bits = static_cast<unsigned>(pos % 32);
    return bits != 0 && (limbAt(a, pos / 32) & ((1u << bits) - 1)) != 0;
}

int compare(const Big& a, const Big& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a = a - b, for a >= b.
void subtract(Big& a, const Big& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t v = std::int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        borrow = v < 0 ? 1 : 0;
        a[i] = static_cast<std::uint32_t>(v + (borrow << 32));
    }
    trim(a);
}

// a * m, for m below 2^94 (each limb's product and carry then fit 128 bits).
Big mulWide(const Big& a, U128 m) {
    Big out;
    out.reserve(a.size() + 4);
    U128 carry = 0;
    for (const std::uint32_t limb : a) {
        const U128 v = static_cast<U128>(limb) * m + carry;
        out.push_back(static_cast<std::uint32_t>(v));
        carry = v >> 32;
    }
    for (; carry != 0; carry >>= 32)
        out.push_back(static_cast<std::uint32_t>(carry));
    trim(out);
    return out;
}

// floor(a / b) for a below 2^67 * b, with the remainder left in r: estimates from the top bits of
// r and b (never too high), each taking away all but a few units of what is left.
U128 divide(const Big& a, const Big& b, Big& r) {
    const std::int64_t t = std::max<std::int64_t>(0, bitLength(b) - 61);
    const std::uint64_t bTop = bitsAt(b, t); // below 2^61, so bTop + 1 cannot wrap
    r = a;
    U128 quotient = 0;
    while (compare(r, b) >= 0) {
        // r >> t fits 128 bits: r < 2^67 * b < 2^67 * 2^(t + 61).
        const U128 rTop = (static_cast<U128>(bitsAt(r, t + 64)) << 64) | bitsAt(r, t);
        U128 estimate = rTop / (bTop + 1);
        if (estimate == 0)
            estimate = 1;
        subtract(r, mulWide(b, estimate));
        quotient += estimate;
    }
    return quotient;
}

Big fromDigits(std::string_view digits) {
    Big a;
    std::size_t i = 0;
    while (i < digits.size()) {
        const std::size_t n = std::min<std::size_t>(9, digits.size() - i);
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (std::size_t k = 0; k < n; ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            scale *= 10;
        }
        mulSmall(a, scale, chunk);
    }
    return a;
}

// The decimal digits of a 128-bit whole number.
std::string decimalOf(U128 v) {
    std::array<char, 40> buf{};
    std::size_t i = buf.size();
    do {
        buf[--i] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return std::string(buf.data() + i, buf.size() - i);
}

Big bigOf(U128 v) {
    Big a;
    for (; v != 0; v >>= 32)
        a.push_back(static_cast<std::uint32_t>(v));
    return a;
}

// The rounding word (see SoftExt::fromRounded) of a remainder r of a division by d.
std::uint64_t roundingWord(const Big& r, const Big& d) {
    if (r.empty())
        return 0;
    Big twice = r;
    shiftLeft(twice, 1);
    const int c = compare(twice, d);
    return c > 0 ? wide::AboveHalf : c == 0 ? wide::HalfUnit : wide::BelowHalf;
}

// m x 10^power for m < 2^64 and |power| <= 27. Both m and 5^|power| (below 2^63) are exact in the
// extended format, so one correctly rounded product or quotient, then an exact power of two, gives
// the value nearest to m x 5^power x 2^power.
SoftExt smallDecimal(bool negative, std::uint64_t m, int power) {
    std::uint64_t pow5 = 1;
    for (int i = 0; i < (power < 0 ? -power : power); ++i)
        pow5 *= 5;
    const SoftExt value =
        SoftExt::scaleBy(power >= 0 ? SoftExt(m) * SoftExt(pow5) : SoftExt(m) / SoftExt(pow5), power);
    return negative ? -value : value;
}

} // namespace

Digits18 exactDigits18(ExtBits value) {
    // value = sig * 2^power exactly, with its top bit at 2^top.
    const std::uint64_t sig = value.significand;
    const std::int64_t power = placeExponent(fieldOf(value)) - 63;
    const std::int64_t top = power + 63 - std::countl_zero(sig);

    // q = floor(value / 10^k), with k chosen so that q has 19 or 20 digits: then q holds the 18
    // digits, the one that rounds them, and a remainder that only counts as zero or not. Since
    // 2^top <= value < 2^(top+1), floor(top * log10 2) - 18 gives q in [10^18, 2 * 10^19); the
    // checks below correct k should the double product ever land on the wrong side of an integer.
    auto k = static_cast<std::int64_t>(std::floor(static_cast<double>(top) * 0.30102999566398120)) - 18;
    U128 q = 0;
    bool inexact = false;
    for (;;) {
        if (k < 0) {
            // value / 10^k = sig * 5^-k * 2^(power - k): a product and a shift, no division.
            Big n = bigOf(sig);
            mulPow5(n, -k);
            const std::int64_t shift = power - k;
            if (shift >= 0) {
                shiftLeft(n, shift);
                q = (static_cast<U128>(bitsAt(n, 64)) << 64) | bitsAt(n, 0);
                inexact = false;
            } else {
                q = (static_cast<U128>(bitsAt(n, -shift + 64)) << 64) | bitsAt(n, -shift);
                inexact = anyBitsBelow(n, -shift);
            }
        } else {
            // value / 10^k = sig * 2^(power - k) / 5^k: the one case that divides (values past 10^18).
            Big a = bigOf(sig);
            Big b{1};
            mulPow5(b, k);
            if (power - k >= 0)
                shiftLeft(a, power - k);
            else
                shiftLeft(b, k - power);
            Big r;
            q = divide(a, b, r);
            inexact = !r.empty();
        }
        constexpr U128 Low = static_cast<U128>(1000000000000000000u); // 10^18
        if (q < Low)
            --k;
        else if (q >= Low * 100)
            ++k;
        else
            break;
    }
    const std::string all = decimalOf(q);

    Digits18 d{};
    d.exponent = static_cast<int>(static_cast<std::int64_t>(all.size()) - 1 + k);
    for (std::size_t i = 0; i < 18; ++i)
        d.digits[i] = all[i];
    // To nearest, ties to even: up above half, and at exactly half when the 18th digit is odd.
    const char next = all[18];
    const bool restNonZero = inexact || all.find_first_not_of('0', 19) != std::string::npos;
    const bool up = next > '5' || (next == '5' && (restNonZero || (d.digits[17] - '0') % 2 != 0));
    if (up)
        roundUpAt(d.digits, 17, d.exponent);
    return d;
}

SoftExt decimalToExt(bool negative, std::string_view digits, std::int64_t exponent) {
    // Leading zeros say nothing; trailing ones move into the exponent.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return negative ? -SoftExt(0) : SoftExt(0);
    digits.remove_prefix(first);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits = digits.substr(0, last + 1);

    // The value lies in [10^(count - 1 + exponent), 10^(count + exponent)). Beyond 10^4933 it is
    // past the largest finite value (about 1.19e4932); below 10^-4952 it is less than half the
    // smallest subnormal (about 3.65e-4951) and rounds to zero.
    const auto count = static_cast<std::int64_t>(digits.size());
    if (count - 1 + exponent >= 4933)
        return SoftExt::fromRounded(negative, 1 << 20, IntegerBit, 0);
    if (count + exponent <= -4952)
        return negative ? -SoftExt(0) : SoftExt(0);

    if (count <= 19 && exponent >= -27 && exponent <= 27) {
        std::uint64_t m = 0;
        for (const char c : digits)
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
        return smallDecimal(negative, m, static_cast<int>(exponent));
    }

    Big m = fromDigits(digits);
    if (exponent >= 0) {
        // An exact whole number: its top 64 bits, the next 64 as the rounding word, and anything
        // further down as a sticky bit.
        mulPow5(m, exponent);
        shiftLeft(m, exponent);
        const std::int64_t length = bitLength(m);
        const std::uint64_t sig = bitsAt(m, length - 64);
        const std::uint64_t rest = bitsAt(m, length - 128) | (anyBitsBelow(m, length - 128) ? 1 : 0);
        return SoftExt::fromRounded(negative, static_cast<std::int32_t>(length - 1), sig, rest);
    }

    // value = m / (5^q * 2^q) = (a / b) * 2^(bShift - aShift - q), with a = m * 2^aShift and
    // b = 5^q * 2^bShift scaled so that b has at least 64 bits and a 64 bits more than b: the
    // quotient then has 64 or 65 bits.
    const std::int64_t q = -exponent;
    Big b{1};
    mulPow5(b, q);
    std::int64_t bShift = std::max<std::int64_t>(0, 64 - bitLength(b));
    std::int64_t aShift = bitLength(b) + bShift + 64 - bitLength(m);
    if (aShift < 0) {
        bShift -= aShift;
        aShift = 0;
    }
    shiftLeft(b, bShift);
    shiftLeft(m, aShift);
    Big& a = m;

    Big r;
    U128 quotient = divide(a, b, r);

    int top = 63;
    std::uint64_t rest;
    if (quotient >> 64 != 0) {
        rest = ((static_cast<std::uint64_t>(quotient) & 1) != 0 ? wide::HalfUnit : 0) | (r.empty() ? 0 : 1);
        quotient >>= 1;
        top = 64;
    } else {
        rest = roundingWord(r, b);
    }
    const std::int64_t power = top + bShift - aShift - q;
    return SoftExt::fromRounded(negative,
                                static_cast<std::int32_t>(std::clamp<std::int64_t>(power, -1000000, 1000000)),
                                static_cast<std::uint64_t>(quotient), rest);
}

} // namespace meandiff::fp
