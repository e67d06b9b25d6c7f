// FloatToStr of any double: the text has the general format with at most 15 significant digits,
// plain exactly for 0.0001 <= |x| < 1e15, and it reads back with StrToFloat to the value rounded
// to 15 significant digits: within half a unit of the 15th digit (and a little for the first
// rounding to 18 digits), and writing that value again gives the same text.
#include "engine/errors.h"
#include "engine/texts/numtext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < sizeof(double))
        return 0;
    double x;
    std::memcpy(&x, data, sizeof x);
    const std::string text = meandiff::FloatToStr(x, meandiff::ProgramFormat);

    if (std::isnan(x)) {
        if (text != "NAN")
            std::abort();
        return 0;
    }
    if (std::isinf(x)) {
        if (text != (x < 0 ? "-INF" : "INF"))
            std::abort();
        return 0;
    }

    static const std::regex plain(R"(^-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?$)");
    static const std::regex exponent(R"(^-?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*$)");
    const bool isPlain = std::regex_match(text, plain);
    if (!isPlain && !std::regex_match(text, exponent))
        std::abort();
    std::string digits;
    for (char c : text.substr(0, text.find('E')))
        if (c >= '0' && c <= '9')
            digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.size() > 15)
        std::abort();

    const long double value = meandiff::StrToFloat(text, meandiff::ProgramFormat);
    const long double magnitude = std::fabs(value);
    if (x == 0) {
        if (text != "0")
            std::abort();
        return 0;
    }
    if (isPlain != (magnitude >= 0.0001L && magnitude < 1e15L))
        std::abort();
    const long double unit =
        std::pow(10.0L, std::floor(std::log10(std::fabs(static_cast<long double>(x)))) - 14);
    // Half a unit of the 15th digit, and half a unit of the 18th for the first rounding.
    if (std::fabs(value - x) > unit * 0.5006L)
        std::abort();
    if (meandiff::FloatToStr(value, meandiff::ProgramFormat) != text)
        std::abort();
    return 0;
}
