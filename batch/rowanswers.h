#pragma once

#include "batch/cells.h"
#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "batch/standard/standardanswers.h"
#include "engine/stats/testrecord.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/session.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meandiff {
class RunControl;
}

// One row of a table from its cells to its answers: the window's and the standard ones. Files,
// columns and terminals are the caller's; this is the row code that the batch program and a binding
// that hands over a table's columns both call.
namespace meandiff::batch {

// A row's cells as the run reads them, in UTF-8: the six inputs, and the optional choices, absent
// where the table has no such column.
struct RowCells {
    std::array<std::string_view, 6> inputs; // n1, mean1, sd1, n2, mean2, sd2
    // Where a caller holds an input as a number (a binding's column of doubles), that number may
    // stand for its text when only the standard answers are asked: it must be what the text reads as
    // in every way the row reads it (the nearest double to it, a text the window's field check
    // accepts; for a size a whole number in 32 bits). The window's answers read the texts.
    std::array<std::optional<double>, 6> numbers;
    ChoiceCells choices;
};

// What every row of a run is read and answered by.
struct RowRules {
    Defaults defaults;                  // of the optional choices
    char decimal = '.';                 // of the numbers read, and of the window's numbers written
    TestChoice test = TestChoice::Auto; // the t test of the standard answers
    bool windowAnswers = true;          // false: the standard answers only
    bool standardAnswers = true;        // false: the window's answers only
};

// The window's answers of a run that was done, each number with the window's digits; an absent text
// where the window's test has no such number (a z test has no F, no probability of it and no df).
struct WindowAnswers {
    TestKind test = TestKind::Z;
    std::optional<std::string> f, probF;
    std::string statistic; // z or t
    std::optional<std::string> df;
    std::string p;
    bool rejected = false;  // the null hypothesis, at the row's level
    WindowChoices choices;  // what the window's run was made with
    std::string conclusion; // as the window shows it, CR LF between its lines
};

// A row's answers.
struct RowAnswers {
    std::optional<WindowAnswers> window;     // where asked for and the window's run was done
    std::optional<StandardAnswers> standard; // where asked for and the row's cells read
    // Why the window's answers are absent, in either language (the window's own Japanese where the
    // window refused the row or its run stopped): a cell that does not read, a run that stopped, or
    // a level or mu the window has no test for.
    std::optional<Message> error;
    // Whether the row is not done: its cells do not read, the window's run stopped, or no answers
    // asked for could be given. A row whose standard answers stand in for the window's missing ones
    // (at a level or mu the window has no test for) is done.
    bool failed = false;
};

// The names of a table's answer columns, in their order: the window's answers, "error", then the
// standard answers.
inline constexpr std::array<const char*, 7> WindowColumns{"test", "f", "prob_f", "statistic",
                                                          "df",   "p", "verdict"};
inline constexpr const char* ErrorColumn = "error";
inline constexpr std::array<const char*, 10> StandardColumns{
    "diff",    "se",           "ci_low",   "ci_high",       "df_exact",
    "p_exact", "prob_f_exact", "hedges_g", "verdict_exact", "test_exact"};

// The verdict columns' words.
inline const char* VerdictWord(bool rejected) { return rejected ? "rejected" : "not rejected"; }

// A row whose sizes add up to this many or more runs sums of about as many terms, milliseconds to
// seconds (a z test, with known SDs, has no sums): the caller may run it beside the others and
// follow it.
inline constexpr std::int64_t LongRowSize = 1'000'000;
inline bool IsLongRow(std::int64_t n1, std::int64_t n2, bool knownSd) {
    return !knownSd && n1 + n2 >= LongRowSize;
}

// Follows the window's run of a long row (IsLongRow) through its run control, which can also stop it.
class LongRunWatcher {
public:
    virtual void begin(RunControl& control) = 0;
    virtual void end() = 0;

protected:
    ~LongRunWatcher() = default;
};

// Turns rows' cells into their answers, one row at a time, by the rules of a run. One for each thread
// that runs rows: it keeps the window's record between rows.
class RowCalculator {
public:
    explicit RowCalculator(const RowRules& rules)
        : rules_(rules), numbers_(NumberFormat::WithSeparator({&rules_.decimal, 1})) {}

    // The answers of one row. The sizes are read by the window's integer rule (SizeCell), the means
    // and SDs by the window's field checks for the window's answers and to the nearest double
    // (StandardNumber) for the standard ones; the choices by ReadChoices. Where the window's answers
    // are not asked, a mean or SD that the check is sure to accept (AcceptedStandardNumber) is not
    // checked, and an input given as a number is taken as it is. With a watcher, a long row's
    // window's run reports to it, and raises RunCancelled where the watcher's control cancels it.
    RowAnswers answers(const RowCells& cells, LongRunWatcher* watcher = nullptr);

private:
    RowInputs read(const RowCells& cells, RowChoices& choices);
    double readInput(std::string_view cell, InputField input, Column column);
    std::optional<WindowAnswers> runWindowsTest(const RowInputs& in, std::string_view level,
                                                LongRunWatcher* watcher, std::optional<Message>& error);

    const RowRules rules_;
    const NumberFormat numbers_; // the table's decimal sign, as the window takes the user's
    TestRecord record_; // reused: the field checks write every input, a run the fields its mode reports
    std::string narrowed_;
};

} // namespace meandiff::batch
