// StrToFloat against a separately written reading of the grammar: a text is accepted exactly when
// it matches, its exponent obeys the 500 rule and its value fits the 80-bit range; an accepted
// text has the value strtold gives the same characters; a refused one names the whole text.
#include "engine/errors.h"
#include "engine/numtext.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

// The message as what() gives it: a C string, so it ends at a NUL the text may hold.
std::string cString(const std::string& s) { return s.substr(0, s.find('\0')); }

// Exponent digits are read while the exponent is below 500: a digit after a prefix worth 500 or
// more makes the text invalid.
bool exponentDigitsAllowed(const std::string& digits) {
    if (digits.size() < 2)
        return true;
    std::string prefix = digits.substr(0, digits.size() - 1);
    prefix.erase(0, prefix.find_first_not_of('0'));
    return prefix.size() < 3 || (prefix.size() == 3 && prefix < "500");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::regex grammar(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]*)([eE][+-]?([0-9]*))? *$)");
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::smatch m;
    bool valid = std::regex_match(text, m, grammar) && exponentDigitsAllowed(m[3].str());
    long double expected = 0;
    if (valid) {
        // strtold reads the same characters up to where the grammar's own extras begin ("1E" reads 1).
        expected = std::strtold(text.c_str(), nullptr);
        valid = !std::isinf(expected);
    }

    try {
        const long double value = meandiff::StrToFloat(text);
        if (!valid || !(value == expected))
            std::abort();
    } catch (const meandiff::EConvertError& e) {
        if (valid || e.what() != cString("'" + text + "' は浮動小数点数ではありません"))
            std::abort();
    }
    return 0;
}
