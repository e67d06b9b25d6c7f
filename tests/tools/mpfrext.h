#pragma once

#include "engine/ext80/ext.h"

#include <mpfr.h>

#include <cstdint>

// MPFR as the reference for the extended format, for tests and tools only: exact conversions
// between MPFR numbers and the encoding, and the correctly rounded extended result of an MPFR
// function, subnormals and overflow included, computed on the bits alone so that it means the
// same on every platform.
namespace meandiff::mpfrext {

// MPFR's exponents for the extended range: values 0.1xxx * 2^e with 2^-16445 (the least
// subnormal) up to below 2^16384.
inline void useExtendedRange() {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
}

// x exactly, into a variable of at least 64 bits.
inline void set(mpfr_t out, fp::ExtBits x) {
    const int field = fp::fieldOf(x);
    const bool negative = fp::isNegative(x);
    if (field == fp::MaxField) {
        if (x.significand << 1)
            mpfr_set_nan(out);
        else
            mpfr_set_inf(out, negative ? -1 : 1);
        return;
    }
    mpfr_set_uj(out, x.significand, MPFR_RNDN);
    mpfr_mul_2si(out, out, fp::placeExponent(field) - 63, MPFR_RNDN);
    if (negative)
        mpfr_neg(out, out, MPFR_RNDN);
}

// The encoding of a value that is already an extended number (64 bits, in the extended range).
inline fp::ExtBits get(const mpfr_t value) {
    const bool negative = mpfr_signbit(value) != 0;
    if (mpfr_nan_p(value))
        return fp::encode(true, fp::MaxField, fp::IntegerBit | fp::QuietBit);
    if (mpfr_inf_p(value))
        return fp::encode(negative, fp::MaxField, fp::IntegerBit);
    if (mpfr_zero_p(value))
        return fp::encode(negative, 0, 0);
    mpfr_t scaled;
    mpfr_init2(scaled, mpfr_get_prec(value));
    const long exponent = mpfr_get_exp(value); // value in [2^(exponent-1), 2^exponent)
    long field = exponent - 1 + fp::Bias;
    if (field >= 1) {
        mpfr_mul_2si(scaled, value, 64 - exponent, MPFR_RNDN);
    } else {
        mpfr_mul_2si(scaled, value, 16445, MPFR_RNDN);
        field = 0;
    }
    mpfr_abs(scaled, scaled, MPFR_RNDN);
    const std::uint64_t significand = mpfr_get_uj(scaled, MPFR_RNDN);
    mpfr_clear(scaled);
    return fp::encode(negative, static_cast<std::uint32_t>(field), significand);
}

using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// f(x) rounded to nearest, ties to even, to the extended format. Call useExtendedRange first.
inline fp::ExtBits correctlyRounded(Function f, fp::ExtBits x) {
    mpfr_t in, out;
    mpfr_init2(in, 64);
    mpfr_init2(out, 64);
    set(in, x);
    const int inexact = f(out, in, MPFR_RNDN);
    mpfr_subnormalize(out, inexact, MPFR_RNDN);
    const fp::ExtBits result = get(out);
    mpfr_clear(in);
    mpfr_clear(out);
    return result;
}

} // namespace meandiff::mpfrext
