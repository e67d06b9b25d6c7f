#include "batch/rows.h"

#include <algorithm>
#include <charconv>

namespace meandiff::batch {
namespace {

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

// The input fields of a record, each as it came, the one at backslashed's front with its quotes
// after a backslash.
void appendInputs(std::string& out, std::span<const std::string_view> fields, std::size_t count,
                  std::span<const std::size_t> backslashed, TableFormat format) {
    for (std::size_t i = 0; i < count; ++i) {
        Quoting quoting = Quoting::Doubled;
        if (!backslashed.empty() && backslashed.front() == i) {
            quoting = Quoting::Backslash;
            backslashed = backslashed.subspan(1);
        }
        AppendField(out, i < fields.size() ? fields[i] : std::string_view(), format, i == 0, quoting);
    }
}

} // namespace

void AppendHeader(std::string& out, const std::vector<std::string>& header,
                  std::span<const std::size_t> backslashed, const RowSetup& setup) {
    const std::vector<std::string_view> names(header.begin(), header.end());
    appendInputs(out, names, names.size(), backslashed, setup.format);
    if (setup.rules.windowAnswers)
        for (const char* name : WindowColumns)
            AppendField(out, name, setup.format, false);
    AppendField(out, ErrorColumn, setup.format, false);
    if (setup.rules.standardAnswers)
        for (const char* name : StandardColumns)
            AppendField(out, name, setup.format, false);
    out += setup.lineEnd;
}

std::string ErrorCellText(const Message& message, Language language, CellCodec& codec) {
    std::string text;
    if (codec.append(message.in(language), text) || codec.append(message.en, text))
        return text;
    for (std::string_view rest = message.en; !rest.empty();) {
        const std::size_t length = std::min(rest.size(), Utf8SequenceLength(rest.front()));
        if (!codec.append(rest.substr(0, length), text))
            text += '?';
        rest.remove_prefix(length);
    }
    return text;
}

// A cell the run reads, in UTF-8 (in the column's storage where it had to be converted).
std::string_view RowRunner::utf8(std::span<const std::string_view> fields, Column c) {
    return codec_.utf8(fields[static_cast<std::size_t>(setup_.columns.at(c))],
                       decoded_[static_cast<std::size_t>(c)]);
}

// A cell of an optional column, absent where the table has no such column.
std::optional<std::string_view> RowRunner::optionalUtf8(std::span<const std::string_view> fields, Column c) {
    if (setup_.columns.at(c) < 0)
        return std::nullopt;
    return utf8(fields, c);
}

// The answers' columns: the window's (empty where absent), the error, the standard ones.
void RowRunner::appendAnswers(std::string& out, const RowAnswers& a) {
    const TableFormat format = setup_.format;
    const auto text = [&](const std::optional<std::string>& value) {
        AppendField(out, value ? std::string_view(*value) : std::string_view(), format, false);
    };
    if (setup_.rules.windowAnswers) {
        if (const std::optional<WindowAnswers>& w = a.window) {
            AppendField(out, TestName(w->test), format, false);
            text(w->f);
            text(w->probF);
            text(w->statistic);
            text(w->df);
            text(w->p);
            AppendField(out, VerdictWord(w->rejected), format, false);
        } else {
            for (std::size_t i = 0; i < WindowColumns.size(); ++i)
                AppendField(out, {}, format, false);
        }
    }
    AppendField(out, a.error ? ErrorCellText(*a.error, setup_.language, codec_) : std::string(), format,
                false);
    if (!setup_.rules.standardAnswers)
        return;
    const StandardAnswers s = a.standard.value_or(StandardAnswers{});
    const char decimal = setup_.rules.decimal;
    for (const auto* value :
         {&s.diff, &s.se, &s.ciLow, &s.ciHigh, &s.dfExact, &s.pExact, &s.probFExact, &s.hedgesG})
        appendExact(out, *value, format, decimal);
    AppendField(out, s.rejectedExact ? VerdictWord(*s.rejectedExact) : "", format, false);
    AppendField(out, s.test ? TestName(*s.test) : "", format, false);
}

RowOutcome RowRunner::run(std::span<const std::string_view> fields, std::span<const std::size_t> backslashed,
                          long line, std::string& out, RowWatch* watch) {
    const std::size_t count = setup_.fieldCount;
    RowAnswers answers;
    if (fields.size() != count) {
        const std::string n = std::to_string(fields.size()), header = std::to_string(count);
        answers.error = Message{"row has " + n + " fields; the header has " + header,
                                "この行のフィールドは " + n + " 個で、見出しは " + header + " 個です"};
        answers.failed = true;
    } else {
        RowCells cells;
        for (std::size_t i = 0; i < cells.inputs.size(); ++i)
            cells.inputs[i] = utf8(fields, static_cast<Column>(i));
        cells.choices = {optionalUtf8(fields, KnownSd), optionalUtf8(fields, Level),
                         optionalUtf8(fields, Sided), optionalUtf8(fields, Alternative),
                         optionalUtf8(fields, Mu)};
        // The watch follows the row's long run, if any, under the row's line.
        struct Watcher final : LongRunWatcher {
            RowWatch& watch;
            long line;
            Watcher(RowWatch& w, long l) : watch(w), line(l) {}
            void begin(RunControl& control) override { watch.begin(line, control); }
            void end() override { watch.end(); }
        };
        std::optional<Watcher> watcher;
        if (watch)
            watcher.emplace(*watch, line);
        answers = calculator_.answers(cells, watcher ? &*watcher : nullptr);
    }
    // The input fields as they came; a row of another length is cut or padded to the header's.
    appendInputs(out, fields, count, backslashed, setup_.format);
    appendAnswers(out, answers);
    out += setup_.lineEnd;
    if (answers.failed)
        return {RowOutcome::End::Failed, answers.error.value_or(Message{})};
    if (answers.error)
        return {RowOutcome::End::NoWindowAnswers, {}};
    return {};
}

} // namespace meandiff::batch
