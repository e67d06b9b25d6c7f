#pragma once

#include "batch/table.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meandiff::batch {

// The columns the run reads: the six inputs, then the optional choices.
enum Column { N1, Mean1, Sd1, N2, Mean2, Sd2, KnownSd, Level, Sided, Alternative, ColumnCount };
inline constexpr std::array<const char*, ColumnCount> ColumnNames{
    "n1", "mean1", "sd1", "n2", "mean2", "sd2", "known_sd", "level", "sided", "alternative"};
inline constexpr int RequiredColumns = 6; // n1 .. sd2

// Known columns that the table holds under names of its own (--columns n1=例数1).
using ColumnNamesGiven = std::vector<std::pair<Column, std::string>>;

// A text without the spaces and TABs around it.
std::string Trimmed(std::string_view s);
// The parts of a text between its separators: "a,,b" is a, "" and b; "" is one empty part.
std::vector<std::string> Split(std::string_view s, char separator);
// A text with its ASCII capitals made small.
std::string Lowered(std::string s);
// The known column a name stands for (any case, spaces around it ignored), or ColumnCount.
int KnownColumn(std::string_view name);

// Where each known column stands in a table's header. Names match in any case, spaces around them
// ignored; a column given a name of the table's own is read from that name alone. Every other
// column is the user's own. Raises UsageError for a header without the required columns (saying
// what kind of table it seems to be) or with a column twice.
class ColumnMap {
public:
    ColumnMap(const std::vector<std::string>& header, TableFormat format, const ColumnNamesGiven& given = {});

    // The field index of a column, or -1 where an optional column is absent.
    int at(Column c) const { return at_[static_cast<std::size_t>(c)]; }

private:
    std::array<int, ColumnCount> at_{};
};

} // namespace meandiff::batch
