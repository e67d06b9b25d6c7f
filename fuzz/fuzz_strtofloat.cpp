// StrToFloat against a separately written reading of the grammar: a text is accepted exactly when
// it matches, its exponent obeys the 500 rule and its value fits the 80-bit range; an accepted
// text has the value strtold gives the same characters; a refused one names the whole text.
#include "engine/errors.h"
#include "engine/texts/numtext.h"
#include "fuzz/cstring.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The grammar as a state machine over character classes, written apart from the parser:
//   spaces [sign] (digits [. digits] | . digits) [(E|e) [sign] digits] spaces
// where each digit run may be empty but the mantissa needs a digit or the point.
enum State { Lead, Sign, Int, Point, Frac, E, ExpSign, Exp, Trail, Bad };
enum Class { Space, PlusMinus, Digit, Dot, Letter, Other };

Class classOf(char c) {
    if (c == ' ')
        return Space;
    if (c == '+' || c == '-')
        return PlusMinus;
    if (c >= '0' && c <= '9')
        return Digit;
    if (c == '.')
        return Dot;
    if (c == 'e' || c == 'E')
        return Letter;
    return Other;
}

constexpr State Next[9][6] = {
    //          Space  PlusMinus Digit Dot    Letter Other
    /* Lead */ {Lead, Sign, Int, Point, Bad, Bad},
    /* Sign */ {Bad, Bad, Int, Point, Bad, Bad},
    /* Int  */ {Trail, Bad, Int, Frac, E, Bad},
    /* Point*/ {Trail, Bad, Frac, Bad, E, Bad},
    /* Frac */ {Trail, Bad, Frac, Bad, E, Bad},
    /* E    */ {Trail, ExpSign, Exp, Bad, Bad, Bad},
    /* ExpSign */ {Trail, Bad, Exp, Bad, Bad, Bad},
    /* Exp  */ {Trail, Bad, Exp, Bad, Bad, Bad},
    /* Trail*/ {Trail, Bad, Bad, Bad, Bad, Bad},
};
constexpr bool Accepting[9] = {false, false, true, true, true, true, true, true, true};

// Whether text follows the grammar; exponentDigits gets the exponent's digits.
bool followsGrammar(const std::string& text, std::string& exponentDigits) {
    State s = Lead;
    bool sawMantissa = false;
    for (char c : text) {
        s = Next[s][classOf(c)];
        if (s == Bad)
            return false;
        if (s == Exp)
            exponentDigits += c;
        if (s == Int || s == Point || s == Frac)
            sawMantissa = true;
    }
    return sawMantissa && Accepting[s];
}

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
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string exponentDigits;
    bool valid = followsGrammar(text, exponentDigits) && exponentDigitsAllowed(exponentDigits);
    long double expected = 0;
    if (valid) {
        // strtold reads the same characters up to where the grammar's own extras begin ("1E" reads 1).
        expected = std::strtold(text.c_str(), nullptr);
        valid = !std::isinf(expected);
    }

    try {
        const long double value = meandiff::StrToFloat(text, meandiff::ProgramFormat);
        if (!valid || !(value == expected))
            std::abort();
    } catch (const meandiff::EConvertError& e) {
        if (valid || e.what() != cString("'" + text + "' は浮動小数点数ではありません"))
            std::abort();
    }
    return 0;
}
