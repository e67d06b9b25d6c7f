#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace meandiff {

// How numbers are written and read: what a front end chooses (the user's decimal sign), passed as a
// value to every call that writes or reads a number, so that no call depends on a setting another
// thread may be changing. No thousands separator is ever written or accepted.
class NumberFormat {
public:
    // The program's own format: ".".
    constexpr NumberFormat() = default;

    // The format with a locale's decimal separator. A separator is one character, but what a
    // platform hands over may be longer (a string in Qt, a part of a formatted number in a
    // browser): its first character is the separator, and "." stands for nothing.
    static NumberFormat WithSeparator(std::string_view separator);

    // One character, UTF-8.
    constexpr std::string_view decimalSeparator() const { return {separator_.data(), size_}; }

    friend constexpr bool operator==(const NumberFormat&, const NumberFormat&) = default;

private:
    std::array<char, 4> separator_{'.'}; // a UTF-8 character takes at most four bytes
    std::uint8_t size_ = 1;
};

// The format of the program's own texts, such as the level items "0.05" and "0.01", which read the
// same in every locale.
inline constexpr NumberFormat ProgramFormat{};

} // namespace meandiff
