#pragma once

#include "engine/ext80/ext.h"
#include "engine/texts/numberformat.h"

#include <cstdint>
#include <string>
#include <string_view>

// Number texts: every number the program shows or reads passes through these four
// conversions, so they fix every character the user sees. Texts are UTF-8; reals are written and
// read with the decimal separator of the format the caller passes.
namespace meandiff {

// General format with 15 significant digits: the exact value is rounded to 18 significant
// digits (ties to even), then to 15 by its 16th digit (5 or more rounds up). Plain notation
// for 0.0001 <= |x| < 1e15 after rounding, otherwise d.dddE[-]n. Zero of either sign is "0";
// infinities are "INF" and "-INF", NaN is "NAN". Never fails.
std::string FloatToStr(fp::Ext value, const NumberFormat& format);

// FloatToStr appended to out: for writers of many numbers that reuse one buffer.
void AppendFloatToStr(std::string& out, fp::Ext value, const NumberFormat& format);

// Decimal digits of a 32-bit signed integer, "-" when negative.
std::string IntToStr(std::int32_t value);

// Text to an extended real, the nearest to the exact decimal value (ties to even): spaces, optional sign,
// digits with an optional separator and fraction, an optional exponent, spaces. "." reads 0 and "1E" reads 1;
// the exponent stops being read at 500. Raises EConvertError "'text' は浮動小数点数ではありません" for
// anything else, including a value beyond the 80-bit range.
fp::Ext StrToFloat(std::string_view text, const NumberFormat& format);

// Text to a 32-bit signed integer: spaces, then an optional sign and decimal digits in range, or
// an unsigned hexadecimal number after "$", "x", "X", "0x" or "0X" of at most FFFFFFFF whose
// bits are read as signed. Nothing may follow. Raises EConvertError "'text' は整数ではありません".
std::int32_t StrToInt(std::string_view text);

} // namespace meandiff
