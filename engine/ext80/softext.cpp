#include "engine/ext80/softext.h"
#include "engine/ext80/ext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace meandiff::fp {
namespace {

using wide::join;
using wide::U128;

// A value in the making: sign, biased exponent (it may lie outside the format's range before
// rounding), and 128 bits whose top 64 become the significand. The low 64 are the rounding word
// (wide::HalfUnit is exactly half a unit).
struct Unrounded {
    bool negative;
    std::int32_t exponent;
    U128 bits;
};

SoftExt pack(bool negative, std::uint32_t exponent, std::uint64_t sig) {
    return SoftExt::fromBits(encode(negative, exponent, sig));
}

SoftExt infinity(bool negative) { return SoftExt::fromBits(infinityBits(negative)); }
SoftExt zero(bool negative) { return pack(negative, 0, 0); }
SoftExt defaultNaN() { return SoftExt::fromBits(DefaultNaN); }

// The one rounding routine: to nearest, ties to even, at 64 bits; a result below the normal range is
// first shifted to the subnormal position and rounded there (gradual underflow), and one past the
// largest finite value becomes an infinity. v.bits has its top bit set unless v is tiny.
SoftExt roundPack(Unrounded v) {
    std::int32_t exponent = v.exponent;
    U128 bits = v.bits;
    if (exponent <= 0) {
        bits = wide::shiftRightJam(bits, 1 - exponent);
        exponent = 0;
    }
    std::uint64_t sig = wide::high(bits);
    if (wide::roundsUp(sig, wide::low(bits))) {
        ++sig;
        if (sig == 0) { // carried out of the significand: 1.0 times the next power of two
            sig = IntegerBit;
            ++exponent;
        }
    }
    // A subnormal that rounded up into the integer bit is the smallest normal number.
    if (exponent == 0 && (sig & IntegerBit) != 0)
        exponent = 1;
    if (exponent >= MaxField)
        return infinity(v.negative);
    return pack(v.negative, static_cast<std::uint32_t>(exponent), sig);
}

// An operand taken apart. Subnormals (and pseudo-denormals, which the x87 reads the same way) have
// exponent 1 and a significand without its integer bit.
struct Parts {
    bool negative;
    std::int32_t exponent;
    std::uint64_t sig;
};

Parts partsOf(SoftExt a) {
    const ExtBits b = a.bits();
    return {isNegative(b), placeExponent(fieldOf(b)) + Bias, b.significand};
}

// Brings a non-zero subnormal's integer bit to the top, lowering its exponent below 1.
Parts normalized(Parts p) {
    const int shift = std::countl_zero(p.sig);
    return {p.negative, p.exponent - shift, p.sig << shift};
}

// A pseudo-denormal (exponent field 0 with the integer bit) written as the normal number it stands
// for, as every x87 result is; any other encoding unchanged.
SoftExt canonical(SoftExt a) {
    ExtBits b = a.bits();
    if (fieldOf(b) == 0 && (b.significand & IntegerBit) != 0)
        b.signExponent |= 1;
    return SoftExt::fromBits(b);
}

bool isZero(SoftExt a) { return a.bits().significand == 0 && fieldOf(a.bits()) == 0; }

// A finite value in a supported encoding: a zero, a subnormal or a normal number.
bool isFinite(SoftExt a) { return fieldOf(a.bits()) != MaxField && !a.isNaN(); }

// The NaN an operation with a NaN operand yields, by the x87's rules: that NaN made quiet; of two,
// the quiet one, or of two alike the one with the larger significand. Called only when an operand
// is a NaN or an encoding the x87 refuses.
SoftExt propagateNaN(SoftExt a, SoftExt b) {
    const auto isRealNaN = [](SoftExt x) {
        const ExtBits bits = x.bits();
        return fieldOf(bits) == MaxField && (bits.significand & IntegerBit) != 0 &&
               bits.significand != IntegerBit;
    };
    const auto quiet = [](SoftExt x) {
        ExtBits bits = x.bits();
        bits.significand |= QuietBit;
        return SoftExt::fromBits(bits);
    };
    // An encoding the x87 refuses is an invalid operand, whatever the other one is.
    const auto refused = [](SoftExt x) {
        const ExtBits bits = x.bits();
        return fieldOf(bits) != 0 && (bits.significand & IntegerBit) == 0;
    };
    if (refused(a) || refused(b))
        return defaultNaN();
    const bool nanA = isRealNaN(a);
    const bool nanB = isRealNaN(b);
    if (nanA && nanB) {
        // A quiet NaN wins over a signalling one; between two of a kind, the larger significand.
        const std::uint64_t sigA = a.bits().significand;
        const std::uint64_t sigB = b.bits().significand;
        if ((sigA & QuietBit) != (sigB & QuietBit))
            return (sigA & QuietBit) != 0 ? a : b;
        if (sigA != sigB)
            return quiet(sigA > sigB ? a : b);
        // Equal significands: the positive one.
        return quiet(a.signBit() ? b : a);
    }
    return quiet(nanA ? a : b);
}

} // namespace

SoftExt::SoftExt(double v) { *this = fromDouble(v); }

SoftExt SoftExt::subGeneral(SoftExt a, SoftExt b) {
    // A NaN keeps its sign: only a number is negated.
    if (a.isNaN() || b.isNaN())
        return propagateNaN(a, b);
    return addGeneral(a, b.negated());
}

SoftExt SoftExt::addGeneral(SoftExt a, SoftExt b) {
    if (!isFinite(a) || !isFinite(b)) {
        if (a.isNaN() || b.isNaN())
            return propagateNaN(a, b);
        if (a.isInf() && b.isInf() && a.signBit() != b.signBit())
            return defaultNaN(); // inf - inf
        return a.isInf() ? a : b;
    }
    if (isZero(a) && isZero(b))
        return zero(a.signBit() && b.signBit()); // -0 only from -0 + -0
    if (isZero(a))
        return canonical(b);
    if (isZero(b))
        return canonical(a);

    const Parts x = partsOf(a);
    const Parts y = partsOf(b);
    return addCore(x.negative, x.exponent, x.sig, y.negative, y.exponent, y.sig);
}

SoftExt SoftExt::mulGeneral(SoftExt a, SoftExt b) {
    const bool negative = a.signBit() != b.signBit();
    if (!isFinite(a) || !isFinite(b)) {
        if (a.isNaN() || b.isNaN())
            return propagateNaN(a, b);
        if (isZero(a) || isZero(b))
            return defaultNaN(); // 0 * inf
        return infinity(negative);
    }
    if (isZero(a) || isZero(b))
        return zero(negative);

    const Parts x = normalized(partsOf(a));
    const Parts y = normalized(partsOf(b));
    return mulCore(negative, x.exponent, x.sig, y.exponent, y.sig);
}

SoftExt SoftExt::divGeneral(SoftExt a, SoftExt b) {
    const bool negative = a.signBit() != b.signBit();
    if (!isFinite(a) || !isFinite(b)) {
        if (a.isNaN() || b.isNaN())
            return propagateNaN(a, b);
        if (a.isInf() && b.isInf())
            return defaultNaN(); // inf / inf
        return a.isInf() ? infinity(negative) : zero(negative);
    }
    if (isZero(b))
        return isZero(a) ? defaultNaN() : infinity(negative); // 0 / 0; x / 0
    if (isZero(a))
        return zero(negative);

    const Parts x = normalized(partsOf(a));
    const Parts y = normalized(partsOf(b));
    return divCore(negative, x.exponent, x.sig, y.exponent, y.sig);
}

SoftExt SoftExt::sqrt(SoftExt a) {
    if (a.isNaN())
        return propagateNaN(a, a);
    if (isZero(a))
        return a; // sqrt(-0) is -0
    if (a.signBit())
        return defaultNaN();
    if (a.isInf())
        return a;

    const Parts x = normalized(partsOf(a));
    // a = sig * 2^(e - 63) with e unbiased; the radicand takes 63 or 64 more bits so that the
    // remaining power of two is even, and its root then has exactly 64 bits.
    const std::int32_t e = x.exponent - Bias;
    const bool odd = (e & 1) != 0;
    const U128 radicand = static_cast<U128>(x.sig) << (odd ? 64 : 63);
    U128 remainder = 0;
    const std::uint64_t root = wide::squareRoot(radicand, remainder);
    const std::int32_t halfPower = (e - (odd ? 127 : 126)) / 2; // exact: the difference is even
    const std::uint64_t word = remainder == 0 ? 0 : remainder > root ? wide::AboveHalf : wide::BelowHalf;
    return roundPack({false, Bias + 63 + halfPower, join(root, word)});
}

SoftExt SoftExt::roundGeneral(bool negative, std::int32_t exponent, U128 bits) {
    return roundPack({negative, exponent, bits});
}

SoftExt SoftExt::fromRounded(bool negative, std::int32_t exponent, std::uint64_t sig, std::uint64_t rest) {
    // Far outside the range the result is an infinity or zero whatever the exact exponent: clamped so
    // that the arithmetic below cannot wrap.
    exponent = std::clamp(exponent, -2 * Bias, 2 * Bias);
    return roundPack({negative, exponent + Bias, join(sig, rest)});
}

SoftExt SoftExt::scaleBy(SoftExt a, int k) {
    if (a.isNaN())
        return propagateNaN(a, a);
    if (a.isInf() || isZero(a))
        return a;
    const Parts x = normalized(partsOf(a));
    // Far outside the range the result is an infinity or zero whatever k is exactly.
    const std::int32_t exponent = x.exponent + std::clamp(k, -4 * Bias, 4 * Bias);
    return roundPack({x.negative, exponent, static_cast<U128>(x.sig) << 64});
}

int SoftExt::exponentOf(SoftExt a) {
    if (a.isNaN() || isZero(a))
        return std::numeric_limits<int>::min();
    if (a.isInf())
        return std::numeric_limits<int>::max();
    return normalized(partsOf(a)).exponent - Bias;
}

SoftExt SoftExt::fromDouble(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const auto e = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
    if (e == 0x7FF) {
        if (fraction == 0)
            return infinity(negative);
        // A NaN keeps its payload and is made quiet, as the x87's load does.
        return pack(negative, MaxField, IntegerBit | QuietBit | (fraction << 11));
    }
    if (e == 0) {
        if (fraction == 0)
            return zero(negative);
        const int shift = std::countl_zero(fraction);
        // fraction * 2^-1074 = (fraction << shift) * 2^(-1074 - shift)
        return pack(negative, static_cast<std::uint32_t>(Bias - 1074 + 63 - shift), fraction << shift);
    }
    return pack(negative, static_cast<std::uint32_t>(e - 1023 + Bias), IntegerBit | (fraction << 11));
}

double SoftExt::toDouble(SoftExt a) {
    const bool negative = a.signBit();
    std::uint64_t out = negative ? 0x8000000000000000u : 0;
    if (a.isNaN()) {
        if (a.isUnsupported())
            out = 0xFFF8000000000000u; // the invalid operand gives the default NaN
        else
            out |= 0x7FF8000000000000u | ((a.sig_ & ~IntegerBit) >> 11);
    } else if (a.isInf()) {
        out |= 0x7FF0000000000000u;
    } else if (!isZero(a)) {
        const Parts x = normalized(partsOf(a));
        std::int32_t e = x.exponent - Bias + 1023; // the double's biased exponent
        if (e >= 0x7FF)
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        // 53 bits stay, 11 go; below the double's normal range a further 1 - e go.
        const std::int32_t dropped = e >= 1 ? 11 : 11 + (1 - e);
        std::uint64_t kept = 0;
        std::uint64_t rest = 0; // the dropped bits, scaled so that half a unit is 2^63
        if (dropped >= 64) {
            rest = dropped == 64 ? x.sig : 1; // 1: below half, non-zero
        } else {
            kept = x.sig >> dropped;
            rest = x.sig << (64 - dropped);
        }
        if (wide::roundsUp(kept, rest))
            ++kept;
        if (e < 1)
            e = 0; // kept is now the subnormal's field, or 2^52 if it rounded up to the normal range
        // kept's bit 52 (the hidden bit) adds one to the exponent field, which also carries a
        // rounding up into the next binade or from the subnormals into the normals.
        const std::uint64_t field = (static_cast<std::uint64_t>(e < 1 ? 0 : e - 1) << 52) + kept;
        if (field >= 0x7FF0000000000000u)
            out |= 0x7FF0000000000000u;
        else
            out |= field;
    }
    double d = 0;
    std::memcpy(&d, &out, sizeof d);
    return d;
}

std::int64_t SoftExt::toInt64(SoftExt a, bool nearest) {
    constexpr std::int64_t Indefinite = std::numeric_limits<std::int64_t>::min();
    if (a.isNaN() || a.isInf())
        return Indefinite;
    if (isZero(a))
        return 0;
    const Parts x = normalized(partsOf(a));
    const std::int32_t e = x.exponent - Bias; // value = sig * 2^(e - 63)
    std::uint64_t magnitude = 0;
    if (e >= 63) {
        if (e > 63)
            return Indefinite;
        magnitude = x.sig;
    } else if (e < -1) {
        magnitude = 0; // below 1/2: 0 either way
    } else {
        const std::int32_t dropped = 63 - e; // 1 to 64
        magnitude = dropped == 64 ? 0 : x.sig >> dropped;
        if (nearest) {
            const std::uint64_t rest = dropped == 64 ? x.sig : x.sig << (64 - dropped);
            if (wide::roundsUp(magnitude, rest))
                ++magnitude;
        }
    }
    if (x.negative)
        return magnitude <= IntegerBit ? static_cast<std::int64_t>(0 - magnitude) : Indefinite;
    return magnitude < IntegerBit ? static_cast<std::int64_t>(magnitude) : Indefinite;
}

std::int32_t SoftExt::toInt32(SoftExt a, bool nearest) {
    const std::int64_t v = toInt64(a, nearest);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

SoftExt::Order SoftExt::compare(SoftExt a, SoftExt b) {
    if (a.isNaN() || b.isNaN())
        return Order::Unordered;
    if (isZero(a) && isZero(b))
        return Order::Equal;
    // A pseudo-denormal (exponent field 0 with the integer bit) has the value it would have with
    // exponent field 1: compare it there. Otherwise field and significand order the magnitudes.
    const auto key = [](SoftExt x) {
        const auto e = static_cast<std::uint32_t>(x.field());
        return join(e == 0 && (x.sig_ & IntegerBit) != 0 ? 1 : e, x.sig_);
    };
    if (a.signBit() != b.signBit())
        return a.signBit() ? Order::Less : Order::Greater;
    const U128 ka = key(a);
    const U128 kb = key(b);
    if (ka == kb)
        return Order::Equal;
    return (ka < kb) != a.signBit() ? Order::Less : Order::Greater;
}

SoftExt::SoftExt(long double v) {
#if defined(MEANDIFF_HAS_X87)
    *this = fromBits(bitsOf(v));
#else
    if (std::isnan(v)) {
        *this = defaultNaN();
    } else if (std::isinf(v)) {
        *this = infinity(v < 0);
    } else if (v == 0) {
        *this = zero(std::signbit(v));
    } else {
        // |v| = m * 2^e with m in [1/2, 1): its top 64 bits, then the next 64, exactly.
        int e = 0;
        const long double m = std::ldexp(std::frexp(std::fabs(v), &e), 64);
        const long double high = std::floor(m);
        const long double low = std::ldexp(m - high, 64);
        *this = fromRounded(v < 0, e - 1, static_cast<std::uint64_t>(high), static_cast<std::uint64_t>(low));
    }
#endif
}

SoftExt::operator long double() const {
#if defined(MEANDIFF_HAS_X87)
    return x87FromBits(bits());
#else
    if (isNaN())
        return std::numeric_limits<long double>::quiet_NaN();
    const long double magnitude =
        isInf() ? std::numeric_limits<long double>::infinity()
                : std::ldexp(static_cast<long double>(sig_), placeExponent(field()) - 63);
    return signBit() ? -magnitude : magnitude;
#endif
}

} // namespace meandiff::fp
