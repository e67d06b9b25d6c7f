#include "batch/rowanswers.h"

#include "batch/columns.h"
#include "engine/stats/fparith.h"
#include "engine/stats/runcontrol.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/form.h"
#include "engine/texts/numtext.h"
#include "engine/texts/session.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace meandiff::batch {
namespace {

constexpr std::pair<InputField, Column> Inputs[] = {
    {InputField::NSamples1, N1}, {InputField::Mean1Edit, Mean1}, {InputField::Sd1Edit, Sd1},
    {InputField::NSamples2, N2}, {InputField::Mean2Edit, Mean2}, {InputField::Sd2Edit, Sd2}};

// The window's level item of a level, where the window has one: its items are the program's own
// texts, and a level reads as one where it is the same double.
std::optional<std::string_view> windowsLevel(double level) {
    static const auto values = [] {
        std::array<double, form::LevelItems.size()> read{};
        for (std::size_t i = 0; i < read.size(); ++i)
            read[i] = fp::toDouble(StrToFloat(form::LevelItems[i], ProgramFormat));
        return read;
    }();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == level)
            return form::LevelItems[i];
    return std::nullopt;
}

// An input's value in a row's inputs; a size is a whole number in 32 bits.
void setInput(RowInputs& in, Column column, double value) {
    switch (column) {
    case N1:
        in.n1 = static_cast<std::int32_t>(value);
        break;
    case N2:
        in.n2 = static_cast<std::int32_t>(value);
        break;
    case Mean1:
        in.mean1 = value;
        break;
    case Sd1:
        in.sd1 = value;
        break;
    case Mean2:
        in.mean2 = value;
        break;
    default:
        in.sd2 = value;
        break;
    }
}

} // namespace

// One input's cell as the window's field check reads it into the record (which the window's run
// takes) and to the nearest double (which the standard answers take); a size as its whole number.
// Without the window's answers the record is not run, and the check is left out where it is sure to
// accept. Raises RowError where the cell is missing or the check refuses it.
double RowCalculator::readInput(std::string_view cell, InputField input, Column column) {
    cell = NarrowedCell(cell, narrowed_);
    if (const std::string_view value = TrimmedView(cell); IsMissing(value)) {
        const std::string name = ColumnNames[static_cast<std::size_t>(column)];
        const std::string shown = value.empty() ? "" : " ('" + std::string(value) + "')";
        throw RowError{{name + " is missing" + shown, name + " の値がありません" + shown}};
    }
    const bool size = input == InputField::NSamples1 || input == InputField::NSamples2;
    if (!size && !rules_.windowAnswers)
        if (const std::optional<double> value = AcceptedStandardNumber(cell, rules_.decimal))
            return *value;
    const std::string_view text = size ? SizeCell(cell, rules_.decimal, narrowed_) : cell;
    const FieldCheck check = CheckField(record_, input, text, numbers_);
    if (!check.accepted)
        throw RowError{{EnglishRefusalText(check.refusal, text), check.message}};
    if (size)
        return input == InputField::NSamples1 ? record_.Count1 : record_.Count2;
    // Read by the window's rules, so a number of them: the nearest double, finite as the window's
    // double is.
    return StandardNumber(text, rules_.decimal).value_or(0);
}

// The six inputs and the choices. An input given as a number stands for its text where the window's
// answers, which read the text, are not asked.
RowInputs RowCalculator::read(const RowCells& cells, RowChoices& choices) {
    choices = ReadChoices(cells.choices, rules_.defaults, rules_.decimal);
    RowInputs in;
    for (std::size_t i = 0; i < std::size(Inputs); ++i) {
        const auto [input, column] = Inputs[i];
        const std::optional<double>& number = cells.numbers[i];
        setInput(in, column,
                 number && !rules_.windowAnswers ? *number : readInput(cells.inputs[i], input, column));
    }
    in.knownSd = choices.knownSd;
    in.level = choices.level;
    in.mu = choices.mu;
    in.twoSided = choices.twoSided;
    in.alternative = choices.alternative;
    return in;
}

// The window's test of a row whose level is the window's level item level and whose mu is 0; a run
// that stops says why in error.
std::optional<WindowAnswers> RowCalculator::runWindowsTest(const RowInputs& in, std::string_view level,
                                                           LongRunWatcher* watcher,
                                                           std::optional<Message>& error) {
    // Sums grow with the sizes: a long row is run under a control that the watcher follows.
    const bool isLong = watcher && IsLongRow(in.n1, in.n2, in.knownSd);
    RunControl control;
    if (isLong)
        watcher->begin(control);
    // The watcher lets go of the control before the control goes, however the run ends.
    struct EndWatch {
        LongRunWatcher* watcher;
        ~EndWatch() {
            if (watcher)
                watcher->end();
        }
    } endWatch{isLong ? watcher : nullptr};
    WindowChoices choices{std::string(level), in.twoSided, in.knownSd};
    RunReport report = RunAndReport(record_, choices, numbers_, isLong ? &control : nullptr);
    switch (report.end) {
    case RunReport::End::Done:
        break;
    case RunReport::End::Cancelled:
        throw RunCancelled();
    case RunReport::End::Refused:
        error = Message{EnglishGuardText, report.message};
        return std::nullopt;
    case RunReport::End::Failed:
        error = Message{report.error ? EnglishErrorText(*report.error) : report.message, report.message};
        return std::nullopt;
    }
    ResultTexts& t = report.results;
    return WindowAnswers{record_.TestMode,
                         std::move(t.FValueText),
                         std::move(t.ProbFText),
                         std::move(t.TValueText),
                         std::move(t.DegFreeText),
                         std::move(t.ProbTText),
                         NullHypothesisRejected(record_),
                         std::move(choices),
                         std::move(t.ConclusionText)};
}

RowAnswers RowCalculator::answers(const RowCells& cells, LongRunWatcher* watcher) {
    RowAnswers a;
    RowChoices choices;
    RowInputs in;
    try {
        in = read(cells, choices);
    } catch (RowError& e) {
        a.error = std::move(e.message);
        a.failed = true;
        return a;
    }
    if (rules_.windowAnswers) {
        // A run that stopped is the row's failure; a level or mu the window has no test for is one
        // only where no standard answers stand in.
        const std::optional<std::string_view> level = windowsLevel(in.level);
        if (level && in.mu == 0) {
            a.window = runWindowsTest(in, *level, watcher, a.error);
            a.failed = !a.window;
        } else {
            a.error = !level ? Message{"the window tests at the levels 0.05 and 0.01 only",
                                       "ウィンドウの検定の有意水準は 0.05 と 0.01 だけです"}
                             : Message{"the window tests a difference of 0 only (mu 0)",
                                       "ウィンドウの検定は差が 0 (mu 0) のときだけです"};
            a.failed = !rules_.standardAnswers;
        }
    }
    if (rules_.standardAnswers) {
        const std::optional<double> probF = ProbFExact(in);
        a.standard = ComputeStandardAnswers(in, ChooseTest(in, rules_.test, probF), probF);
    }
    return a;
}

} // namespace meandiff::batch
