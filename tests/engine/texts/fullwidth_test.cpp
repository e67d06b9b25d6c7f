#include "engine/texts/fullwidth.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

TEST(NarrowNumberText, TurnsFullWidthNumberFormsIntoAscii) {
    const struct {
        const char* name;
        const char* text;
        const char* narrowed;
    } rows[] = {
        {"digits", "１２", "12"},
        {"all ten digits", "０１２３４５６７８９", "0123456789"},
        {"point", "４８．５", "48.5"},
        {"signs", "＋１－２", "+1-2"},
        {"minus sign", "−３", "-3"},
        {"exponent letters", "１ｅ５１Ｅ－５", "1e51E-5"},
        {"mixed with ASCII and spaces", " 1２.５ ", " 12.5 "},
        {"ASCII unchanged", "-2.5E-3", "-2.5E-3"},
        {"empty", "", ""},
        // Letters, the comma, the full-width space and other Japanese text keep their form, so the
        // number texts refuse them with what the user typed.
        {"other full-width letters kept", "１ｘ", "1ｘ"},
        {"full-width comma kept", "１，５", "1，5"},
        {"full-width space kept", "１\u3000", "1\u3000"},
        {"hex letters kept", "＄ＦＦ", "＄ＦＦ"},
        {"kana kept", "ー１", "ー1"},
        {"neighbours of the block kept", "\uFF00\uFF5F", "\uFF00\uFF5F"},
        {"truncated sequence kept", "1\xEF\xBC", "1\xEF\xBC"},
        {"invalid bytes kept",
         "\xEF\xBC\x10"
         "1",
         "\xEF\xBC\x10"
         "1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NarrowNumberText(row.text), row.narrowed) << row.name;
}

// What a spreadsheet puts on the clipboard, pasted: the field shows on one line all it holds.
TEST(EnteredNumberText, DropsTheEndingLineBreaksAndSpacesTheOthers) {
    const struct {
        const char* name;
        const char* text;
        const char* entered;
    } rows[] = {
        {"a cell from Excel or LibreOffice", "9\r\n", "9"},
        {"a cell ending in LF", "48.5\n", "48.5"},
        {"several breaks at the end", "6\r\n\r\n\n", "6"},
        {"a full-width cell", "４８．５\r\n", "48.5"},
        {"a column of two cells", "48.5\r\n41\r\n", "48.5 41"},
        {"lone CR and LF inside", "1\r2\n3", "1 2 3"},
        {"Unicode line and paragraph separators", "1\u20282\u2029", "1 2"},
        {"a break first", "\n9", " 9"},
        {"only breaks", "\r\n", ""},
        {"a row of cells keeps its tab", "9\t48\r\n", "9\t48"},
        {"no break", "１２", "12"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EnteredNumberText(row.text), row.entered) << row.name;
}

// Many spreadsheets copy a cell with the blanks it ends with, some without a line break after
// them (a cell copied as "9" and a tab): a paste loses the blanks that end it either way.
TEST(EnteredNumberText, DropsTheBlanksThatEndAPaste) {
    const struct {
        const char* name;
        const char* text;
        const char* entered;
    } rows[] = {
        {"a cell ending in a space", "9 \r\n", "9"},
        {"a tab and a full-width space", "48.5\t\u3000\r\n", "48.5"},
        {"blanks between the ending breaks", "6 \r\n\t\n", "6"},
        {"blanks after the ending break", "6\r\n  ", "6"},
        {"a full-width cell with a full-width space", "４８．５\u3000\n", "48.5"},
        {"blanks and a break alone", " \t\r\n", ""},
        {"blanks in front kept", " 9 \r\n", " 9"},
        {"a blank before an inner break kept", "1 \r\n2", "1  2"},
        {"a cell ending in a tab, no break", "9\t", "9"},
        {"a cell ending in a space, no break", "9 ", "9"},
        {"a full-width space, no break", "９\u3000", "9"},
        {"blanks alone", " \t", ""},
        {"blanks inside kept", "1 2\t", "1 2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EnteredNumberText(row.text), row.entered) << row.name;
}

// A field's own text keeps the blanks typed at its end; only line breaks, which no key types, say
// that what ends it came from a paste.
TEST(FieldNumberText, KeepsTypedBlanksAndDropsTheBreaksThatEndAPaste) {
    const struct {
        const char* name;
        const char* text;
        const char* field;
    } rows[] = {
        {"typed blanks kept", "9 ", "9 "},
        {"a typed full-width space kept", "9\u3000", "9\u3000"},
        {"a tab kept", "9\t", "9\t"},
        {"a cell with its break", "9 \r\n", "9"},
        {"breaks inside become spaces", "48.5\r\n41", "48.5 41"},
        {"full-width digits narrowed", "１２ ", "12 "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FieldNumberText(row.text), row.field) << row.name;
}

} // namespace
} // namespace meandiff
