#pragma once

#include "engine/ext80/softext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Exact conversions between decimal digits and the extended format, in integer arithmetic of our own:
// the same digits on every machine, whatever the C library does with long double. Neither is a hot
// path: they serve the values that are not doubles (doubles take the library's exact to_chars) and
// the reading of typed numbers.
namespace meandiff::fp {

// The first 18 significant digits of a finite, non-zero extended value's magnitude, rounded to
// nearest with ties to even from its exact decimal expansion: magnitude ~ d1.d2...d18 x 10^exponent.
struct Digits18 {
    std::array<char, 18> digits; // '0' to '9', digits[0] non-zero
    int exponent;
};
Digits18 exactDigits18(ExtBits value);

// Adds one in the place of digits[last], carrying through nines. Where all of digits[0..last] were
// nines they become 1 and zeros, and the exponent goes up by one: 9.99 becomes 10.0.
inline void roundUpAt(std::array<char, 18>& digits, std::size_t last, int& exponent) {
    std::size_t i = last + 1;
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i > 0) {
        ++digits[i - 1];
    } else {
        digits[0] = '1';
        ++exponent;
    }
}

// The extended value nearest to digits x 10^exponent (ties to even), with the sign given: one
// rounding of the exact value, into the subnormals when it is that small, to an infinity when it
// lies beyond the largest finite value. digits holds only '0' to '9', any number of them (none
// means zero).
SoftExt decimalToExt(bool negative, std::string_view digits, std::int64_t exponent);

} // namespace meandiff::fp
