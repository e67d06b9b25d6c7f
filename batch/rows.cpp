#include "batch/rows.h"

#include "batch/standard/standardanswers.h"
#include "batch/windowmessages.h"
#include "engine/stats/runcontrol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace meandiff::batch {
namespace {

constexpr std::array<const char*, 8> WindowColumns{"test", "f", "prob_f",  "statistic",
                                                   "df",   "p", "verdict", "error"};
constexpr std::array<const char*, 9> StandardColumns{
    "diff", "se", "ci_low", "ci_high", "df_exact", "p_exact", "prob_f_exact", "hedges_g", "verdict_exact"};

// The verdict columns' words.
const char* verdictWord(bool rejected) { return rejected ? "rejected" : "not rejected"; }

// A standard number in the shortest form that reads back as the same double, with the table's decimal
// sign; empty where absent.
void appendExact(std::string& out, const std::optional<double>& value, TableFormat format, char decimal) {
    char buf[32];
    std::size_t length = 0;
    if (value)
        length = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, *value).ptr - buf);
    if (decimal != '.')
        std::replace(buf, buf + length, '.', decimal);
    AppendField(out, std::string_view(buf, length), format, false);
}

} // namespace

struct RowRunner::Inputs {
    RowInputs values;
    WindowChoices choices;
};

void AppendHeader(std::string& out, const std::vector<std::string>& header, const RowSetup& setup) {
    bool first = true;
    for (const std::string& name : header) {
        AppendField(out, name, setup.format, first);
        first = false;
    }
    for (const char* name : WindowColumns)
        AppendField(out, name, setup.format, false);
    if (!setup.windowOnly)
        for (const char* name : StandardColumns)
            AppendField(out, name, setup.format, false);
    out += setup.lineEnd;
}

// A cell the run reads, in UTF-8 (in storage where it had to be converted).
std::string_view RowRunner::field(std::span<const std::string_view> fields, Column c, std::string& storage) {
    return codec_.utf8(fields[static_cast<std::size_t>(setup_.columns.at(c))], storage);
}

// A cell of an optional column, absent where the table has no such column.
std::optional<std::string_view> RowRunner::optionalField(std::span<const std::string_view> fields, Column c,
                                                         std::string& storage) {
    if (setup_.columns.at(c) < 0)
        return std::nullopt;
    return field(fields, c, storage);
}

// The inputs as the window's field checks read them, and the choices; a refused entry reports the
// field check's message.
RowRunner::Inputs RowRunner::read(std::span<const std::string_view> fields) {
    const RowChoices choices = ReadChoices(
        {optionalField(fields, KnownSd, choiceCells_[0]), optionalField(fields, Level, choiceCells_[1]),
         optionalField(fields, Sided, choiceCells_[2]), optionalField(fields, Alternative, choiceCells_[3])},
        setup_.defaults, setup_.decimal);
    Inputs in{{}, WindowChoices{choices.level, choices.twoSided, choices.knownSd}};
    static constexpr std::pair<InputField, Column> Cells[] = {
        {InputField::NSamples1, N1}, {InputField::Mean1Edit, Mean1}, {InputField::Sd1Edit, Sd1},
        {InputField::NSamples2, N2}, {InputField::Mean2Edit, Mean2}, {InputField::Sd2Edit, Sd2}};
    for (const auto& [input, column] : Cells) {
        const std::string_view cell = field(fields, column, decoded_);
        const bool size = input == InputField::NSamples1 || input == InputField::NSamples2;
        const std::string_view text =
            size ? SizeCell(cell, setup_.decimal, narrowed_) : NarrowedCell(cell, narrowed_);
        const FieldCheck check = CheckField(record_, input, text, numbers_);
        if (!check.accepted)
            throw RowError{check.message, FieldRefusal(text, check)};
    }
    RowInputs& v = in.values;
    v.n1 = record_.Count1, v.mean1 = record_.Mean1, v.sd1 = record_.Sd1;
    v.n2 = record_.Count2, v.mean2 = record_.Mean2, v.sd2 = record_.Sd2;
    v.knownSd = choices.knownSd;
    v.level = choices.level == std::string_view("0.05") ? 0.05 : 0.01;
    v.twoSided = choices.twoSided;
    v.alternative = choices.alternative;
    return in;
}

// The window's test; a run that stops reports what the window shows of it.
RunReport RowRunner::runWindowsTest(const Inputs& in, long line, RowWatch* watch) {
    const RowInputs& v = in.values;
    // Sums grow with the sizes: a long row is run under a control that the progress line follows.
    const bool isLong = watch && IsLongRow(v.n1, v.n2, v.knownSd);
    RunControl control;
    if (isLong)
        watch->begin(line, control);
    // The watch lets go of the control before the control goes, however the run ends.
    struct EndWatch {
        RowWatch* watch;
        ~EndWatch() {
            if (watch)
                watch->end();
        }
    } endWatch{isLong ? watch : nullptr};
    RunReport report = RunAndReport(record_, in.choices, numbers_, isLong ? &control : nullptr);
    switch (report.end) {
    case RunReport::End::Done:
        return report;
    case RunReport::End::Cancelled:
        throw RunCancelled();
    case RunReport::End::Refused:
    case RunReport::End::Failed:
        throw RowError{report.message, RunStop(report)};
    }
    return report;
}

// The window's answers of a done run, its texts as the window shows them; the error alone otherwise.
void RowRunner::appendWindowsAnswers(std::string& out, const RunReport* report, const RowError* error) {
    const TableFormat format = setup_.format;
    if (!report) {
        for (std::size_t i = 0; i + 1 < WindowColumns.size(); ++i)
            AppendField(out, {}, format, false);
        // In the table's encoding; where that lacks the window's Japanese, in English, and with a "?"
        // for each character of a cell quoted in it that it lacks too.
        std::string text;
        if (!codec_.append(error->text, text) && !codec_.append(error->message.en, text))
            for (const char c : error->message.en) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x80)
                    text += c;
                else if (byte >= 0xC0) // the first byte of a character
                    text += '?';
            }
        AppendField(out, text, format, false);
        return;
    }
    // An empty cell where the mode has no such number.
    const auto text = [&](const std::optional<std::string>& value) {
        AppendField(out, value ? std::string_view(*value) : std::string_view(), format, false);
    };
    const ResultTexts& t = report->results;
    static constexpr std::array<const char*, 3> Tests{"z", "pooled", "welch"};
    AppendField(out, Tests[static_cast<std::size_t>(record_.TestMode)], format, false);
    text(t.FValueText);
    text(t.ProbFText);
    AppendField(out, t.TValueText, format, false);
    text(t.DegFreeText);
    AppendField(out, t.ProbTText, format, false);
    AppendField(out, verdictWord(record_.NullVerdict == RejectedText), format, false);
    AppendField(out, {}, format, false);
}

// The standard answers follow the window's choice of test where its run was done.
void RowRunner::appendStandardAnswers(std::string& out, const Inputs* in, bool done) const {
    StandardAnswers a;
    if (in) {
        std::optional<TestKind> windowsChoice;
        if (done)
            windowsChoice = record_.TestMode;
        const std::optional<double> probF = ProbFExact(in->values);
        a = ComputeStandardAnswers(in->values, ChooseTest(in->values, windowsChoice, probF), probF);
    }
    for (const auto* value :
         {&a.diff, &a.se, &a.ciLow, &a.ciHigh, &a.dfExact, &a.pExact, &a.probFExact, &a.hedgesG})
        appendExact(out, *value, setup_.format, setup_.decimal);
    AppendField(out, a.rejectedExact ? verdictWord(*a.rejectedExact) : "", setup_.format, false);
}

std::optional<Message> RowRunner::run(std::span<const std::string_view> fields, long line, std::string& out,
                                      RowWatch* watch) {
    const std::size_t count = setup_.fieldCount;
    std::optional<RowError> error;
    std::optional<RunReport> report;
    std::optional<Inputs> in;
    if (fields.size() != count) {
        const std::string n = std::to_string(fields.size()), header = std::to_string(count);
        const Message fieldCount{"row has " + n + " fields; the header has " + header,
                                 "この行のフィールドは " + n + " 個で、見出しは " + header + " 個です"};
        error = RowError{fieldCount.en, fieldCount};
    } else {
        try {
            in = read(fields);
            report = runWindowsTest(*in, line, watch);
        } catch (RowError& e) {
            error = std::move(e);
        }
    }
    const bool done = report.has_value();
    // The input fields as they came; a row of another length is cut or padded to the header's.
    for (std::size_t i = 0; i < count; ++i)
        AppendField(out, i < fields.size() ? fields[i] : std::string_view(), setup_.format, i == 0);
    appendWindowsAnswers(out, report ? &*report : nullptr, error ? &*error : nullptr);
    if (!setup_.windowOnly)
        appendStandardAnswers(out, in ? &*in : nullptr, done);
    out += setup_.lineEnd;
    if (error)
        return std::move(error->message);
    return std::nullopt;
}

} // namespace meandiff::batch
