#pragma once

#include "engine/ext80/ext.h"
#include "engine/ext80/softext.h"
#include "engine/ext80/wide.h"

#include <bit>
#include <cstdint>

// The step from one term of the t and F sums to the next, c * term * r / k for whole numbers c and k,
// each of the three operations rounded in turn as written. The sums are the statistics' own, but
// their step lives here, in the number layer: nearly all of a long run's time is this step, and our
// software type makes it in one pass on the significands, with the rounding of its own operations,
// which nothing above this layer may see. The x87 makes the same three operations one by one.
namespace meandiff::fp {

// Whether 1 <= k < 2^32: one comparison, made on the unsigned value so that the smallest int64
// wraps as every other negative number does instead of overflowing.
constexpr bool isSmallWhole(std::int64_t k) { return static_cast<std::uint64_t>(k) - 1 < 0xFFFFFFFFu; }

// A whole number k to divide by, with what dividing by it takes worked out apart: for 1 <= k < 2^32,
// its leading zeros in 32 bits and, where the division goes through a reciprocal (wide.h), the
// reciprocal. A loop over k makes its next divisor while the current step still runs: none of it
// waits for the step, and the step's division then waits only for products.
class Divisor {
public:
    MEANDIFF_INLINE explicit Divisor(std::int64_t k) : k_(k) {
        if (isSmallWhole(k)) {
            zeros_ = std::countl_zero(static_cast<std::uint32_t>(k));
#if defined(MEANDIFF_WIDE_BY_WORDS)
            reciprocal_ = wide::reciprocal32(static_cast<std::uint64_t>(k) << zeros_);
#endif
        }
    }
    std::int64_t value() const { return k_; }

private:
    friend SoftExt productQuotient(std::int64_t c, SoftExt x, SoftExt r, Divisor k);
    std::int64_t k_;
    int zeros_ = 0;
#if defined(MEANDIFF_WIDE_BY_WORDS)
    std::uint64_t reciprocal_ = 0; // only where the division goes through it
#endif
};

// c * x * r / k as * * / give it, by the general operations: for operands or results outside the
// one pass's range (an operand not a normal number, c or k not in [1, 2^32), a result that
// overflows or underflows).
SoftExt productQuotientGeneral(std::int64_t c, SoftExt x, SoftExt r, std::int64_t k);

// c * x * r / k in our software type. One pass when c and k lie in [1, 2^32), x and r are normal
// numbers and so is each result; the general operations otherwise. Never raises: an overflow gives
// an infinity, as the operations give it.
//
// The three operations of mul, mul and div on significands and exponents, one after the other, each
// rounded by roundedWord as SoftExt's round() rounds it. Whether each result stays within the short
// rounding's range is asked once, at the end: the values are made either way, and a pass that left
// the range is thrown away and made again by the general operations, so the checks wait for nothing.
MEANDIFF_INLINE SoftExt productQuotient(std::int64_t c, SoftExt x, SoftExt r, Divisor k) {
    using S = SoftExt;
    if (S::isNormal(x) && S::isNormal(r) && isSmallWhole(c) && isSmallWhole(k.k_)) {
        // A whole number w below 2^32 is (w << z) * 2^32 * 2^(-63 - z) with z its leading zeros in
        // 32 bits: a biased exponent of Bias + 31 - z.
        const int cZeros = std::countl_zero(static_cast<std::uint32_t>(c));
        // c * x: (Bias + 31 - cZeros) + field - Bias + 1.
        std::int32_t exponent = x.field() + 32 - cZeros;
        const wide::U128 cx = wide::multiplyShifted32(x.sig_, static_cast<std::uint64_t>(c) << cZeros);
        wide::U128 bits = S::normalizedProduct(cx, exponent);
        bool inRange = S::roundsShort(exponent);
        const std::uint64_t cxSig = S::roundedWord(bits, exponent);
        // * r
        exponent += r.field() - Bias + 1;
        bits = S::normalizedProduct(wide::multiply64(cxSig, r.sig_), exponent);
        inRange &= S::roundsShort(exponent);
        const std::uint64_t cxrSig = S::roundedWord(bits, exponent);
        // / k: - (Bias + 31 - zeros) + Bias.
        exponent -= 31 - k.zeros_;
        const std::uint64_t d = static_cast<std::uint64_t>(k.k_) << k.zeros_;
#if defined(MEANDIFF_WIDE_BY_WORDS)
        bits = S::quotientByReciprocal(cxrSig, d, k.reciprocal_, exponent);
#else
        bits = S::quotient(cxrSig, d << 32, exponent);
#endif
        inRange &= S::roundsShort(exponent);
        const std::uint64_t sig = S::roundedWord(bits, exponent);
        if (inRange)
            return S(sig, signExponent(x.signBit() != r.signBit(), static_cast<std::uint32_t>(exponent)));
    }
    return S::copy(productQuotientGeneral(c, S::copy(x), S::copy(r), k.k_));
}

MEANDIFF_INLINE SoftExt productQuotient(std::int64_t c, SoftExt x, SoftExt r, std::int64_t k) {
    return productQuotient(c, x, r, Divisor(k));
}

// The step in the engine's extended type: in one pass where that is our software type; the three
// operations of the x87 otherwise, which the divisor's extra parts do not concern.
#if defined(MEANDIFF_EXT_IS_SOFT)
MEANDIFF_INLINE Ext nextTerm(std::int64_t c, Ext term, Ext r, Divisor k) {
    return productQuotient(c, term, r, k);
}
#else
inline Ext nextTerm(std::int64_t c, Ext term, Ext r, Divisor k) {
    return static_cast<Ext>(c) * term * r / static_cast<Ext>(k.value());
}
#endif

} // namespace meandiff::fp
