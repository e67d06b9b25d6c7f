#pragma once

#include "batch/table.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meandiff::batch {

// The columns the run reads: the six inputs, then the optional choices.
enum Column { N1, Mean1, Sd1, N2, Mean2, Sd2, KnownSd, Level, Sided, Alternative, Mu, ColumnCount };
inline constexpr std::array<const char*, ColumnCount> ColumnNames{
    "n1", "mean1", "sd1", "n2", "mean2", "sd2", "known_sd", "level", "sided", "alternative", "mu"};
inline constexpr int RequiredColumns = 6; // n1 .. sd2

// Known columns that the table holds under names of its own (--columns n1=例数1).
using ColumnNamesGiven = std::vector<std::pair<Column, std::string>>;

// The length of the blank that starts at pos in s, or that ends at end: a space, a TAB, or a
// full-width (U+3000) or no-break space (U+00A0, U+2007, U+202F); 0 where there is none.
std::size_t BlankAt(std::string_view s, std::size_t pos);
std::size_t BlankBefore(std::string_view s, std::size_t end);
// A text without the blanks around it.
std::string_view TrimmedView(std::string_view s);
inline std::string Trimmed(std::string_view s) { return std::string(TrimmedView(s)); }
// The parts of a text between its separators: "a,,b" is a, "" and b; "" is one empty part.
std::vector<std::string> Split(std::string_view s, char separator);
// A text trimmed and, where quotes enclose it, what they quote.
std::string Unquoted(std::string_view s);
// A text with its ASCII capitals made small.
std::string Lowered(std::string s);
// The known column a name stands for (any case, spaces around it ignored), or ColumnCount.
int KnownColumn(std::string_view name);

// Whether a header names every required column.
bool NamesRequiredColumns(const std::vector<std::string>& names);

// A header without the required columns that looks like no other kind of table: the message names
// what is missing.
class MissingColumns : public UsageError {
public:
    MissingColumns(const Message& message, bool noneFound) : UsageError(message), noneFound_(noneFound) {}
    // Whether the header names no required column at all, as a title line above it does.
    bool noneFound() const { return noneFound_; }

private:
    bool noneFound_;
};

// Where each known column stands in a table's header. Names match in any case, spaces around them
// ignored; a column given a name of the table's own is read from that name alone. Every other
// column is the user's own. Raises UsageError for a header without the required columns (saying
// what kind of table it seems to be, or MissingColumns) or with a column twice.
class ColumnMap {
public:
    ColumnMap(const std::vector<std::string>& header, TableFormat format, const ColumnNamesGiven& given = {});

    // The field index of a column, or -1 where an optional column is absent.
    int at(Column c) const { return at_[static_cast<std::size_t>(c)]; }

private:
    std::array<int, ColumnCount> at_{};
};

} // namespace meandiff::batch
