// StrToInt against a separately written reading of the grammar and range, and the round trip
// StrToInt(IntToStr(n)) == n for every 32-bit n.
#include "engine/errors.h"
#include "engine/texts/numtext.h"
#include "fuzz/cstring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

// The digits' value when it fits in 10 digits after the leading zeros, or -1.
long long smallValue(std::string digits, int base) {
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.size() > 10)
        return -1;
    return digits.empty() ? 0 : std::stoll(digits, nullptr, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size >= 4) {
        std::int32_t n;
        std::memcpy(&n, data, 4);
        if (meandiff::StrToInt(meandiff::IntToStr(n)) != n)
            std::abort();
    }

    static const std::regex decimal(R"(^ *([+-]?)([0-9]+)$)");
    static const std::regex hex(R"(^ *(\$|0x|0X|x|X)([0-9a-fA-F]+)$)");
    const std::string text(reinterpret_cast<const char*>(data), size);

    bool valid = false;
    std::int32_t expected = 0;
    std::smatch m;
    if (std::regex_match(text, m, decimal)) {
        const long long v = smallValue(m[2].str(), 10);
        const long long value = m[1].str() == "-" ? -v : v;
        valid = v >= 0 && value >= INT32_MIN && value <= INT32_MAX;
        expected = static_cast<std::int32_t>(value);
    } else if (std::regex_match(text, m, hex)) {
        const long long v = smallValue(m[2].str(), 16);
        valid = v >= 0 && v <= 0xFFFFFFFFLL;
        expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    try {
        if (meandiff::StrToInt(text) != expected || !valid)
            std::abort();
    } catch (const meandiff::EConvertError& e) {
        if (valid || e.what() != cString("'" + text + "' は整数ではありません"))
            std::abort();
    }
    return 0;
}
