#include "engine/texts/numtext.h"

#include "engine/errors.h"
#include "engine/ext80/decimal.h"
#include "engine/texts/errortexts.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace meandiff {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The significant digits and decimal exponent of a finite, non-zero magnitude, rounded the way
// the general format wants them: value = d1.d2d3... x 10^exponent.
struct Decimal {
    std::array<char, 18> digits; // the first count are significant: no trailing zeros, d1 non-zero
    int count;
    int exponent;
};

Decimal roundTo15(fp::Ext magnitude) {
    // First rounding, to 18 significant digits of the exact binary value, to nearest with ties to
    // even. Every double (all the program stores) goes through to_chars, which is exact and fast;
    // other extended values take our own exact expansion, as does everything where the standard
    // library has no to_chars for doubles (the libc++ of Debian's emscripten).
    Decimal d{};
#if defined(__cpp_lib_to_chars)
    const auto asDouble = static_cast<double>(magnitude);
    if (static_cast<fp::Ext>(asDouble) == magnitude && !std::isinf(asDouble)) {
        std::array<char, 64> buf{};
        const auto written = std::to_chars(buf.data(), buf.data() + buf.size() - 1, asDouble,
                                           std::chars_format::scientific, 17);
        *written.ptr = 0;
        // Only digits and the exponent are read.
        int n = 0;
        const char* p = buf.data();
        for (; *p && *p != 'e'; ++p)
            if (isDigit(*p) && n < 18)
                d.digits[static_cast<std::size_t>(n++)] = *p;
        d.exponent = std::atoi(p + 1);
    } else
#endif
    {
        const fp::Digits18 exact = fp::exactDigits18(fp::bitsOf(magnitude));
        d.digits = exact.digits;
        d.exponent = exact.exponent;
    }

    // Second rounding, to 15 digits by the 16th alone (5 or more rounds up), with the carry
    // running through nines: 9.99999999999999999 becomes 10.
    if (d.digits[15] >= '5')
        fp::roundUpAt(d.digits, 14, d.exponent);
    d.count = 15;
    while (d.count > 1 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0')
        --d.count;
    return d;
}

void appendInt(std::string& out, int value) {
    std::array<char, 16> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), result.ptr);
}

[[noreturn]] void notAFloat(std::string_view text) {
    throw EConvertError(ErrorKind::NotANumber, NotAFloatText(text));
}

[[noreturn]] void notAnInteger(std::string_view text) {
    throw EConvertError(ErrorKind::NotAnInteger, NotAnIntegerText(text));
}

} // namespace

std::string FloatToStr(fp::Ext value, const NumberFormat& format) {
    std::string out;
    AppendFloatToStr(out, value, format);
    return out;
}

void AppendFloatToStr(std::string& out, fp::Ext value, const NumberFormat& format) {
    if (fp::isNaN(value)) {
        out += "NAN";
        return;
    }
    if (fp::isInf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }

    const Decimal d = roundTo15(fp::abs(value));
    const std::string_view sep = format.decimalSeparator();
    const char* digits = d.digits.data();
    const int n = d.count;
    const int e = d.exponent + 1; // digits before the decimal point
    if (value < 0)
        out += '-';

    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += '0';
            out += sep;
            out.append(static_cast<std::size_t>(-e), '0');
            out.append(digits, static_cast<std::size_t>(n));
        } else if (n <= e) {
            out.append(digits, static_cast<std::size_t>(n));
            out.append(static_cast<std::size_t>(e - n), '0');
        } else {
            out.append(digits, static_cast<std::size_t>(e));
            out += sep;
            out.append(digits + e, static_cast<std::size_t>(n - e));
        }
        return;
    }

    out += digits[0];
    if (n > 1) {
        out += sep;
        out.append(digits + 1, static_cast<std::size_t>(n - 1));
    }
    out += 'E';
    if (d.exponent < 0)
        out += '-';
    appendInt(out, std::abs(d.exponent));
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

fp::Ext StrToFloat(std::string_view text, const NumberFormat& format) {
    const std::string_view sep = format.decimalSeparator();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    // The digits (integer part and fraction together) and the power of ten they are scaled by are
    // gathered, then rounded once to the nearest extended value. The buffer keeps its storage.
    thread_local std::string digits;
    digits.clear();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    for (; i < n && isDigit(text[i]); ++i)
        digits += text[i];
    // A digit or the separator must stand before the exponent part.
    bool mantissa = !digits.empty();
    std::int64_t scale = 0;
    if (i < n && text.compare(i, sep.size(), sep) == 0) {
        i += sep.size();
        mantissa = true;
        for (; i < n && isDigit(text[i]); ++i, --scale)
            digits += text[i];
    }
    if (!mantissa)
        notAFloat(text);

    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        int exponent = 0;
        for (; i < n && isDigit(text[i]); ++i) {
            if (exponent >= 500)
                notAFloat(text);
            exponent = exponent * 10 + (text[i] - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }

    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        notAFloat(text);

    const fp::SoftExt value = fp::decimalToExt(negative, digits, scale);
    if (value.isInf())
        notAFloat(text);
    return fp::fromBits(value.bits());
}

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i == n)
        notAnInteger(text);

    std::size_t prefix = 0;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        prefix = 1;
    else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        prefix = 2;

    if (prefix != 0) {
        i += prefix;
        if (i == n)
            notAnInteger(text);
        std::uint64_t value = 0;
        for (; i < n; ++i) {
            const int h = hexValue(text[i]);
            if (h < 0)
                notAnInteger(text);
            value = value * 16 + static_cast<std::uint64_t>(h);
            if (value > 0xFFFFFFFFu)
                notAnInteger(text);
        }
        // The 32 bits are read as a two's-complement number: $FFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i == n)
        notAnInteger(text);
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        if (!isDigit(text[i]))
            notAnInteger(text);
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > limit)
            notAnInteger(text);
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

} // namespace meandiff
