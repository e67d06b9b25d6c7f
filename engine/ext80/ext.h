#pragma once

#include "engine/ext80/softext.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The extended format every calculation runs in: sign, 15-bit exponent, 64-bit significand with
// an explicit integer bit, rounded to nearest with ties to even after each operation.
//
// Where long double is the x87's 80-bit format the hardware does this arithmetic exactly, and Ext is
// long double. Everywhere else (and on x86 when MEANDIFF_SOFT_EXT is defined) Ext is SoftExt, which
// gives the same bits in software. The formulas are written once, for either.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define MEANDIFF_HAS_X87 1
#endif

namespace meandiff::fp {

#if defined(MEANDIFF_HAS_X87) && !defined(MEANDIFF_SOFT_EXT)
using Ext = long double;
#else
#define MEANDIFF_EXT_IS_SOFT 1
using Ext = SoftExt;
#endif

#if defined(MEANDIFF_HAS_X87)
inline ExtBits bitsOf(long double value) {
    ExtBits bits{};
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&value) + 8,
                sizeof bits.signExponent);
    return bits;
}

inline long double x87FromBits(ExtBits bits) {
    long double value = 0;
    std::memcpy(&value, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.signExponent, sizeof bits.signExponent);
    return value;
}
#endif

inline ExtBits bitsOf(SoftExt value) { return value.bits(); }

// The classification and magnitude helpers the formulas use, for either type.
#if defined(MEANDIFF_HAS_X87)
inline bool isNaN(long double v) { return std::isnan(v); }
inline bool isInf(long double v) { return std::isinf(v); }
inline long double abs(long double v) { return std::fabs(v); }
#endif
inline bool isNaN(SoftExt v) { return v.isNaN(); }
inline bool isInf(SoftExt v) { return v.isInf(); }
inline SoftExt abs(SoftExt v) { return v.magnitude(); }

// The square root, correctly rounded, without the checks of fp::sqrt.
#if defined(MEANDIFF_HAS_X87)
inline long double squareRoot(long double v) { return std::sqrt(v); }
#endif
inline SoftExt squareRoot(SoftExt v) { return SoftExt::sqrt(v); }

// An extended value from its encoding, field by field (see engine/ext80/format.h).
inline Ext fromBits(ExtBits bits) {
#if defined(MEANDIFF_EXT_IS_SOFT)
    return SoftExt::fromBits(bits);
#else
    return x87FromBits(bits);
#endif
}

// Powers of two, for sums that carry their terms as value * 2^scale. Scaling between normal values
// is exact; only a result outside the normal range is rounded (to a subnormal, 0 or infinity).
#if defined(MEANDIFF_HAS_X87)
inline long double scaleBy(long double value, int k) { return std::scalbn(value, k); }
#endif
inline SoftExt scaleBy(SoftExt value, int k) { return SoftExt::scaleBy(value, k); }

// The binary exponent e of a finite non-zero value, 2^e <= |value| < 2^(e+1), subnormals included.
// Zero gives a value below every exponent a non-zero value can have.
#if defined(MEANDIFF_HAS_X87)
inline int exponentOf(long double value) { return std::ilogb(value); }
#endif
inline int exponentOf(SoftExt value) { return SoftExt::exponentOf(value); }

} // namespace meandiff::fp
