#pragma once

#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/rowanswers.h"
#include "python/cells.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A whole table's rows through the batch's row code (RowCalculator) on several threads, into one
// array per answer column: what the Python module's table hands back to pandas.
namespace meandiff::python {

// Allocates as std::allocator does, but leaves an element made without a value uninitialised: a
// column's rows are first written by the thread that answers them, not all beforehand by one.
template <typename T> struct Uninitialised : std::allocator<T> {
    template <typename U> struct rebind { using other = Uninitialised<U>; };
    Uninitialised() = default;
    template <typename U> Uninitialised(const Uninitialised<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The answers of every row, each column an array in row order. A number is NaN and a text's code 0
// where the row has none.
struct TableAnswers {
    using Numbers = std::vector<double, Uninitialised<double>>;
    using Codes = std::vector<std::uint8_t, Uninitialised<std::uint8_t>>;
    // The window's answers, their numbers read back from the window's texts.
    Codes test; // 0, or 1 + the TestKind
    Numbers f, probF, statistic, df, p;
    Codes verdict; // 0, 1 not rejected, 2 rejected
    // The rows with an error, in row order, and its text in the language asked for.
    std::vector<std::pair<std::size_t, std::string>> errors;
    // The standard answers.
    Numbers diff, se, ciLow, ciHigh, dfExact, pExact, probFExact, hedgesG;
    Codes verdictExact, testExact; // coded as verdict and test

    // Columns of the given length for the answers the rules ask for, their rows not yet written.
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
