#pragma once

#include "batch/encoding.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "batch/standard/standardanswers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// A row that cannot be done: what its error column and standard error tell of it, in either language
// (the window's Japanese where the window refused it).
struct RowError {
    Message message;
};

// A cell as the window's fields read it: full-width digits, signs, point and exponent letters as
// their ASCII forms, and the full-width and no-break spaces at its ends as spaces (the window's
// blanks). Most cells are ASCII and come back as they stand; the others are made into storage
// (NarrowedText).
std::string_view NarrowedText(std::string_view cell, std::string& storage);
inline std::string_view NarrowedCell(std::string_view cell, std::string& storage) {
    return IsAscii(cell) ? cell : NarrowedText(cell, storage);
}

// Whether a cell's value (trimmed and narrowed) is a missing value as R, pandas and spreadsheets write
// it: "NA", "N/A", "#N/A", or "NaN" in any case. An empty value is missing too.
bool IsMissing(std::string_view value);

// A size cell as the batch hands it to the window's integer rule: NarrowedCell without the blanks at
// its end, and a whole number written as a real as its integer digits where it lies in the 32-bit
// range: "9.0" as pandas writes an integer column that holds a missing value (with the table's
// decimal sign: "9,0"), "1e+05" as R writes 100000, "2E6", "1.5e3". Any other text stays, for the
// window's rule to refuse ("9.5", "1e-1", "9.", "3e9").
std::string_view SizeCell(std::string_view cell, char decimal, std::string& storage);

// The size a cell holds by the window's integer rule, after SizeCell; nothing where it holds none.
std::optional<std::int32_t> SizeValue(std::string_view cell, char decimal);

// The value of an optional choice (known_sd, level, sided, alternative, mu): its cell trimmed and
// narrowed (into storage where it had to be), or fallback where the column is absent (no cell) or
// its cell empty or a missing value (IsMissing).
std::string_view ChoiceValue(std::optional<std::string_view> cell, std::string_view fallback,
                             std::string& storage);

// Whether a record holds nothing but blanks (spaces, TABs, full-width and no-break spaces) in every
// field, as a blank line or a spreadsheet's empty row (",,,,,,") does. The fields are in UTF-8, or
// in the table's own bytes where a codec is given.
bool IsBlankRecord(const std::vector<std::string>& fields, CellCodec* codec = nullptr);

// The nearest double to a number text (ties to even), as R, scipy and the C library's strtod read
// numbers, where the text is one by the window's rules for a real with the given decimal sign
// (spaces, a sign, digits with the decimal sign and a fraction, an exponent, spaces; "." reads 0
// and "1E" 1): the standard answers' reading. The window reads the same text in extended precision
// and rounds that to a double, which now and then is the neighbouring double. Nothing for a text
// that is not a number; an infinity for one beyond the doubles.
std::optional<double> StandardNumber(std::string_view text, char decimal);

// StandardNumber of a mean's or SD's text where the window's field check is sure to accept that
// text: a number by the window's rules whose exponent it reads and whose value lies below 2^1023 in
// magnitude. Nothing for any other text, for which the check decides (it refuses a text that is no
// number and one beyond the doubles).
std::optional<double> AcceptedStandardNumber(std::string_view text, char decimal);

// The cells of a row's optional choices; absent where the table has no such column. Where a caller
// holds a choice as a value (a binding's column of numbers or booleans), that value may stand for
// the cell: it must be what the cell reads as, and one the choice takes (known_sd 0 or 1, a level
// between 0 and 1, a finite mu).
struct ChoiceCells {
    std::optional<std::string_view> knownSd, level, sided, alternative, mu;
    struct Values {
        std::optional<bool> knownSd;
        std::optional<double> level, mu;
    } values = {};
};

// A row's choices, read from its cells or taken from the defaults.
struct RowChoices {
    bool knownSd = false;
    double level = 0.05; // in (0, 1)
    bool twoSided = true;
    std::optional<Side> alternative;
    double mu = 0; // the difference mean1 - mean2 under the null hypothesis
};

// What a known_sd value (trimmed and narrowed) says: 0 or 1, also as pandas writes them (0.0, 1.0,
// False, True); nothing for any other.
std::optional<bool> KnownSdValue(std::string_view value, char decimal);

// Reads a row's choices: known_sd and sided also as pandas writes whole numbers ("1.0") and known_sd
// as its booleans ("True", "False", in any case); level, any number between 0 and 1, and mu, any
// finite number, as numbers in any form with the table's decimal sign (0.05, 0.050, .05, 5e-2). A
// stated alternative also decides whether the window's test is one- or two-sided; a sided cell that
// says otherwise is an error. Raises RowError for a choice it cannot read.
RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults, char decimal);

} // namespace meandiff::batch
