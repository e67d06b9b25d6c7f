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

// A row that cannot be done: the text of its error column (the window's message where the window
// refused it, so that a table reads the same in every language) and what standard error tells the
// user of it, in either language.
struct RowError {
    std::string text;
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

// A size cell as the window's size field reads it: NarrowedCell, and a whole number in the form
// pandas writes for an integer column that holds a missing value ("9.0", "9,0" with a decimal comma)
// as the integer it is. Any other fraction stays, for the window to refuse.
std::string_view SizeCell(std::string_view cell, char decimal, std::string& storage);

// The value of an optional choice (known_sd, level, sided, alternative): its cell trimmed and
// narrowed (into storage where it had to be), or fallback where the column is absent (no cell) or
// its cell empty.
std::string_view ChoiceValue(std::optional<std::string_view> cell, std::string_view fallback,
                             std::string& storage);

// Whether a record holds nothing but blanks (spaces, TABs, full-width and no-break spaces) in every
// field, as a blank line or a spreadsheet's empty row (",,,,,,") does. The fields are in UTF-8, or
// in the table's own bytes where a codec is given.
bool IsBlankRecord(const std::vector<std::string>& fields, CellCodec* codec = nullptr);

// The cells of a row's optional choices; absent where the table has no such column.
struct ChoiceCells {
    std::optional<std::string_view> knownSd, level, sided, alternative;
};

// A row's choices, read from its cells or taken from the defaults.
struct RowChoices {
    bool knownSd = false;
    const char* level = "0.05"; // "0.05" or "0.01", as the window's level items read
    bool twoSided = true;
    std::optional<Side> alternative;
};

// What a known_sd value (trimmed and narrowed) says: 0 or 1, also as pandas writes them (0.0, 1.0,
// False, True); nothing for any other.
std::optional<bool> KnownSdValue(std::string_view value, char decimal);

// Reads a row's choices, known_sd and sided also as pandas writes whole numbers ("1.0") and known_sd
// as its booleans ("True", "False", in any case), level with the table's decimal sign. A stated
// alternative also decides whether the window's test is one- or two-sided; a sided cell that says
// otherwise is an error. Raises RowError for a choice it cannot read.
RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults, char decimal);

// The size a cell holds as far as its first digits tell (decimal, or hexadecimal after "$", "x" or
// "0x", as the window reads sizes), saturating, 0 where it holds none: a quick look that only chooses
// where a block of rows ends. The window's rule reads the number itself.
std::int64_t LooseSize(std::string_view cell);

} // namespace meandiff::batch
