#include "engine/ext80/decimal.h"

#include "engine/ext80/nat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace meandiff::fp {
namespace {

using wide::U128;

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

// The rounding word (see SoftExt::fromRounded) of a remainder r of a division by d.
std::uint64_t roundingWord(const Nat& r, const Nat& d) {
    if (r.isZero())
        return 0;
    const auto c = (r << 1) <=> d;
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
            Nat n(sig);
            n.mulPow5(-k);
            const std::int64_t shift = power - k;
            if (shift >= 0) {
                q = (n << shift).low128();
                inexact = false;
            } else {
                q = wide::join(n.bitsAt(-shift + 64), n.bitsAt(-shift));
                inexact = n.anyBitsBelow(-shift);
            }
        } else {
            // value / 10^k = sig * 2^(power - k) / 5^k: the one case that divides (values past 10^18).
            Nat a(sig);
            Nat b(1);
            b.mulPow5(k);
            if (power - k >= 0)
                a = a << (power - k);
            else
                b = b << (k - power);
            Nat r;
            q = Nat::divide(a, b, r).low128(); // below 2 * 10^19 by the choice of k
            inexact = !r.isZero();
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

    Nat m = Nat::fromDecimal(digits);
    if (exponent >= 0) {
        // An exact whole number: its top 64 bits, the next 64 as the rounding word, and anything
        // further down as a sticky bit.
        m.mulPow5(exponent);
        m = m << exponent;
        const std::int64_t length = m.bitLength();
        const std::uint64_t sig = m.bitsAt(length - 64);
        const std::uint64_t rest = m.bitsAt(length - 128) | (m.anyBitsBelow(length - 128) ? 1 : 0);
        return SoftExt::fromRounded(negative, static_cast<std::int32_t>(length - 1), sig, rest);
    }

    // value = m / (5^q * 2^q) = (a / b) * 2^(bShift - aShift - q), with a = m * 2^aShift and
    // b = 5^q * 2^bShift scaled so that b has at least 64 bits and a 64 bits more than b: the
    // quotient then has 64 or 65 bits.
    const std::int64_t q = -exponent;
    Nat b(1);
    b.mulPow5(q);
    std::int64_t bShift = std::max<std::int64_t>(0, 64 - b.bitLength());
    std::int64_t aShift = b.bitLength() + bShift + 64 - m.bitLength();
    if (aShift < 0) {
        bShift -= aShift;
        aShift = 0;
    }
    b = b << bShift;
    const Nat a = m << aShift;

    Nat r;
    U128 quotient = Nat::divide(a, b, r).low128(); // 64 or 65 bits

    int top = 63;
    std::uint64_t rest;
    if (quotient >> 64 != 0) {
        rest = ((static_cast<std::uint64_t>(quotient) & 1) != 0 ? wide::HalfUnit : 0) | (r.isZero() ? 0 : 1);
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
