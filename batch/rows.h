#pragma once

#include "batch/cells.h"
#include "batch/columns.h"
#include "batch/encoding.h"
#include "batch/progress.h"
#include "batch/rowanswers.h"
#include "batch/table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// What turning input records into output records needs to know of the table and the command line.
struct RowSetup {
    ColumnMap columns;
    std::size_t fieldCount = 0; // the header's
    RowRules rules;
    TableFormat format = TableFormat::Csv;
    std::string lineEnd = "\n";
    Encoding encoding;                     // of the table's cells
    Language language = Language::English; // of the error column
};

// Appends the output's header record: the table's names (those in backslashed written with their
// quotes after a backslash, as they came), then the answers' names.
void AppendHeader(std::string& out, const std::vector<std::string>& header,
                  std::span<const std::size_t> backslashed, const RowSetup& setup);

// An error column's text, in the table's encoding: the message in the user's language; where the
// encoding lacks its words, in English; and where it lacks a character of that too (of a cell it
// quotes), with a "?" for each such character.
std::string ErrorCellText(const Message& message, Language language, CellCodec& codec);

// How a row ended, for the summary and standard error.
struct RowOutcome {
    enum class End {
        Done,
        NoWindowAnswers, // the standard answers stand in at a level or mu the window has no test for
        Failed,          // problem tells why
    };
    End end = End::Done;
    Message problem;
};

// Turns one input record into its output record: every input field unchanged, then the row's answers
// (RowCalculator), each in its column. One per thread.
class RowRunner {
public:
    explicit RowRunner(const RowSetup& setup)
        : setup_(setup), calculator_(setup.rules), codec_(setup.encoding) {}

    // Appends the row's output record with its line end. The fields in backslashed (indices, in
    // order) are written back with their quotes after a backslash, as they came. A long row
    // (IsLongRow) is run under a run control that watch follows, when given; it raises RunCancelled
    // when the watch cancels it.
    RowOutcome run(std::span<const std::string_view> fields, std::span<const std::size_t> backslashed,
                   long line, std::string& out, RowWatch* watch);

private:
    std::string_view utf8(std::span<const std::string_view> fields, Column c);
    std::optional<std::string_view> optionalUtf8(std::span<const std::string_view> fields, Column c);
    void appendAnswers(std::string& out, const RowAnswers& answers);

    const RowSetup& setup_;
    RowCalculator calculator_;
    CellCodec codec_;
    // For each column the run reads, where its cell had to be converted to UTF-8.
    std::array<std::string, ColumnCount> decoded_;
};

} // namespace meandiff::batch
