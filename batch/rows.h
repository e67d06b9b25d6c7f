#pragma once

#include "batch/cells.h"
#include "batch/columns.h"
#include "batch/options.h"
#include "batch/progress.h"
#include "batch/table.h"
#include "engine/stats/testrecord.h"
#include "engine/texts/session.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// What turning input rows into output rows needs to know of the table and the command line.
struct RowSetup {
    ColumnMap columns;
    std::size_t fieldCount = 0; // the header's
    Defaults defaults;
    TableFormat format = TableFormat::Csv;
    bool windowOnly = false;
    std::string lineEnd = "\n";
    char decimal = '.'; // of the numbers read and written, as the window's fields read them and its
                        // answers show them
    Encoding encoding;  // of the table's cells
};

// A row whose sizes add up to this many or more runs sums of about as many terms, milliseconds to
// seconds (a z test, with known SDs, has no sums): it runs in a block of its own, beside the others,
// under a run control that the progress line follows.
inline constexpr std::int64_t LongRowSize = 1'000'000;
inline bool IsLongRow(std::int64_t n1, std::int64_t n2, bool knownSd) {
    return !knownSd && n1 + n2 >= LongRowSize;
}

// Appends the output's header record: the table's names, then the answers' names.
void AppendHeader(std::string& out, const std::vector<std::string>& header, const RowSetup& setup);

// Turns one input row into its output row: every input field unchanged, then the window's answers
// (with the message the window would show where the row cannot be read or its run stops), then,
// unless left out, the standard answers. One per thread: it keeps the window's record between rows.
class RowRunner {
public:
    explicit RowRunner(const RowSetup& setup)
        : setup_(setup), numbers_(NumberFormat::WithSeparator({&setup.decimal, 1})), codec_(setup.encoding) {}

    // Appends the row's output record with its line end; returns what standard error tells of the
    // row where the window's run was not done, nothing where it was. A long row (IsLongRow) is run
    // under a run control that watch follows, when given; it raises RunCancelled when the watch
    // cancels it.
    std::optional<Message> run(std::span<const std::string_view> fields, long line, std::string& out,
                               RowWatch* watch);

private:
    std::string_view field(std::span<const std::string_view> fields, Column c, std::string& storage);
    std::optional<std::string_view> optionalField(std::span<const std::string_view> fields, Column c,
                                                  std::string& storage);
    struct Inputs;
    Inputs read(std::span<const std::string_view> fields);
    RunReport runWindowsTest(const Inputs& in, long line, RowWatch* watch);
    void appendWindowsAnswers(std::string& out, const RunReport* report, const RowError* error);
    void appendStandardAnswers(std::string& out, const Inputs* in, bool done) const;

    const RowSetup& setup_;
    const NumberFormat numbers_; // the table's decimal sign, as the window takes the user's
    TestRecord record_; // reused: the field checks write every input, a run the fields its mode reports
    CellCodec codec_;
    std::string decoded_, narrowed_;
    std::array<std::string, 4> choiceCells_;
};

} // namespace meandiff::batch
