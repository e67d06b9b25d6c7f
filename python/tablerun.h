#pragma once

#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/rowanswers.h"
#include "python/cells.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A whole table's rows through the batch's row code (RowCalculator) on several threads, into one
// array per answer column: what the Python module's table hands back to pandas.
namespace meandiff::python {

// The answers of every row, each column an array in row order. A number is NaN and a text's code 0
// where the row has none.
struct TableAnswers {
    // The window's answers, their numbers read back from the window's texts.
    std::vector<std::uint8_t> test; // 0, or 1 + the TestKind
    std::vector<double> f, probF, statistic, df, p;
    std::vector<std::uint8_t> verdict; // 0, 1 not rejected, 2 rejected
    // The rows with an error, in row order, and its text in the language asked for.
    std::vector<std::pair<std::size_t, std::string>> errors;
    // The standard answers.
    std::vector<double> diff, se, ciLow, ciHigh, dfExact, pExact, probFExact, hedgesG;
    std::vector<std::uint8_t> verdictExact, testExact; // coded as verdict and test

    void resize(std::size_t rows, const batch::RowRules& rules);
};

// The window's number text as a double: "1.44", "1.5E-20", "INF", "NAN".
double WindowNumber(const std::string& text);

// The columns a table's rows are read from, in the order of batch::Column: absent where the frame has
// no such column (a required one is always there).
using TableColumns = std::array<std::optional<CellColumn>, batch::ColumnCount>;

// Raised by AnswerTable once interrupted has answered true: the rows on their way were stopped.
struct TableInterrupted {};

// The answers of rows [0, rows) on the given number of threads (at least 1), each with a calculator of
// its own. The calling thread only waits and, every tenth of a second, asks interrupted (where given)
// whether to stop; a long row's run is then cancelled. Raises what a row's calculator raises other
// than its rows' own errors (bad_alloc), and TableInterrupted.
TableAnswers AnswerTable(const TableColumns& columns, std::size_t rows, const batch::RowRules& rules,
                         batch::Language language, int threads, const std::function<bool()>& interrupted);

} // namespace meandiff::python
