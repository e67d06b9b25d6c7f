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

// Text pasted or dropped into a number field, as a spreadsheet's copied cell brings it: the blanks
// (spaces, tabs, full-width spaces) and line breaks (CR, LF, CR LF, U+2028, U+2029) that end it are
// dropped, with or without a line break among them, since a cell copies with either; every other
// line break, CR LF counting as one, becomes a space, so that a field shows all it holds on its one
// line. Then NarrowNumberText.
std::string EnteredNumberText(std::string_view text);

// A field's text after typing or a paste that came in some other way: line breaks that end it are
// dropped with the blanks among and before them, every other line break becomes a space. Blanks
// that end it with no line break after them were typed, and stay. Then NarrowNumberText.
std::string FieldNumberText(std::string_view text);

} // namespace meandiff
