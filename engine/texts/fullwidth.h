#pragma once

#include <string>
#include <string_view>

namespace meandiff {

// A number typed with a Japanese input method comes in full-width forms. This turns the forms a
// number can take into their ASCII characters, so the number texts read it as it was meant:
// the digits "０"-"９", the signs "＋" and "－" and the minus sign "−" (U+2212), the point "．" and
// the exponent letters "ｅ" and "Ｅ". Every other character, valid UTF-8 or not, is kept as it
// stands, so a text that is no number is still refused, and with the characters the user typed.
std::string NarrowNumberText(std::string_view text);

// Text put into a number field, as a spreadsheet's copied cell brings it: the line breaks that end
// it (CR, LF, CR LF, U+2028, U+2029) are dropped together with the blanks among and before them
// (spaces, tabs, full-width spaces), which many spreadsheets copy with a cell; every other line
// break, CR LF counting as one, becomes a space, so that a field shows all it holds on its one line.
// Blanks that end a text with no line break after them were typed, and stay. Then NarrowNumberText.
std::string EnteredNumberText(std::string_view text);

} // namespace meandiff
