#include "engine/numtext.h"

#include "engine/errors.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace meandiff {
namespace {

std::string& separatorSetting() {
    static std::string separator = ".";
    return separator;
}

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

// The significant digits and decimal exponent of a finite, non-zero magnitude, rounded
// the way the general format wants them: value = 0.d1d2... x 10^(exponent + 1).
struct Decimal {
    std::string digits; // no trailing zeros, at least one digit, first digit non-zero
    int exponent;       // power of ten of the first digit
};

Decimal roundTo15(long double magnitude) {
    // printf renders the exact binary value, rounded to nearest with ties to even: that is
    // the first rounding, to 18 significant digits.
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%.17Le", magnitude);

    // The radix character depends on the C locale, so only digits and the exponent are read.
    std::string digits;
    const char* p = buf.data();
    for (; *p && *p != 'e'; ++p)
        if (isDigit(*p))
            digits += *p;
    int exponent = std::atoi(p + 1);

    // Second rounding, to 15 digits by the 16th alone (5 or more rounds up), with the carry
    // running through nines: 9.99999999999999999 becomes 10.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int i = 14;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return {digits, exponent};
}

[[noreturn]] void notAFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' は浮動小数点数ではありません");
}

[[noreturn]] void notAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' は整数ではありません");
}

locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

const std::string& DecimalSeparator() { return separatorSetting(); }

void SetDecimalSeparator(std::string_view separator) {
    separatorSetting() = separator.empty() ? std::string(".") : std::string(separator);
}

std::string FloatToStr(long double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    const Decimal d = roundTo15(std::fabs(value));
    const std::string& sep = DecimalSeparator();
    std::string out = value < 0 ? "-" : "";
    const int e = d.exponent + 1; // digits before the decimal point
    const int n = static_cast<int>(d.digits.size());

    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += '0';
            out += sep;
            out.append(static_cast<std::size_t>(-e), '0');
            out += d.digits;
        } else if (n <= e) {
            out += d.digits;
            out.append(static_cast<std::size_t>(e - n), '0');
        } else {
            out.append(d.digits, 0, static_cast<std::size_t>(e));
            out += sep;
            out.append(d.digits, static_cast<std::size_t>(e));
        }
        return out;
    }

    out += d.digits[0];
    if (n > 1) {
        out += sep;
        out.append(d.digits, 1);
    }
    out += 'E';
    if (d.exponent < 0)
        out += '-';
    out += std::to_string(std::abs(d.exponent));
    return out;
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

long double StrToFloat(std::string_view text) {
    const std::string& sep = DecimalSeparator();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    // The number is rebuilt in C-locale syntax and rounded once by strtold: the nearest
    // 80-bit value to the exact decimal.
    std::string canonical;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        canonical += text[i++];

    bool mantissa = false; // a digit or the separator stands before the exponent part
    std::string digits;
    while (i < n && isDigit(text[i])) {
        digits += text[i++];
        mantissa = true;
    }
    std::string fraction;
    if (i < n && text.compare(i, sep.size(), sep) == 0) {
        i += sep.size();
        mantissa = true;
        while (i < n && isDigit(text[i]))
            fraction += text[i++];
    }
    if (!mantissa)
        notAFloat(text);
    canonical += digits.empty() ? "0" : digits;
    if (!fraction.empty())
        canonical += "." + fraction;

    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        int exponent = 0;
        while (i < n && isDigit(text[i])) {
            if (exponent >= 500)
                notAFloat(text);
            exponent = exponent * 10 + (text[i++] - '0');
        }
        canonical += negative ? "e-" : "e";
        canonical += std::to_string(exponent);
    }

    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        notAFloat(text);

    const long double value = strtold_l(canonical.c_str(), nullptr, cLocale());
    if (std::isinf(value))
        notAFloat(text);
    return value;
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
