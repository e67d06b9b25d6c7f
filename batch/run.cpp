#include "batch/run.h"

#include "batch/standardanswers.h"
#include "engine/errors.h"
#include "engine/fieldvalue.h"
#include "engine/numtext.h"
#include "engine/testprocedure.h"

#include <array>
#include <charconv>
#include <future>
#include <optional>

namespace meandiff::batch {
namespace {

constexpr std::array<const char*, 8> WindowColumns{"test", "f", "prob_f",  "statistic",
                                                   "df",   "p", "verdict", "error"};
constexpr std::array<const char*, 8> StandardColumns{"diff",     "se",      "ci_low",       "ci_high",
                                                     "df_exact", "p_exact", "prob_f_exact", "hedges_g"};

// A row that cannot be done: its message is what the window would show.
struct RowError {
    std::string message;
};

// A row's standard answers, once its inputs have been read.
struct StandardJob {
    RowInputs inputs;
    std::optional<TestKind> windowsChoice; // the window's test, when its run completed
};

// Output rows on their way, a block at a time: each row's input fields and window's answers, made on
// the main thread, and its standard answers, made on a second thread while the main thread makes
// the next block. Both parts are the row's fields as AppendField writes them.
struct Block {
    static constexpr std::size_t Rows = 4096;

    std::string text;                             // the rows' first parts, one after the other
    std::vector<std::size_t> ends;                // where each row's first part ends
    std::vector<std::optional<StandardJob>> jobs; // absent where the row's inputs did not read
    std::string answers;                          // the rows' standard answers
    std::vector<std::size_t> answerEnds;

    std::size_t size() const { return ends.size(); }
    void clear() {
        text.clear();
        ends.clear();
        jobs.clear();
        answers.clear();
        answerEnds.clear();
    }
};

// A standard number in the shortest form that reads back as the same double; empty where absent.
void appendExact(std::string& out, const std::optional<double>& value, TableFormat format) {
    char buf[32];
    std::size_t length = 0;
    if (value)
        length = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, *value).ptr - buf);
    AppendField(out, std::string_view(buf, length), format, false);
}

void makeStandardAnswers(Block& block, TableFormat format) {
    for (const std::optional<StandardJob>& job : block.jobs) {
        StandardAnswers a;
        if (job) {
            const std::optional<double> probF = ProbFExact(job->inputs);
            a = ComputeStandardAnswers(job->inputs, ChooseTest(job->inputs, job->windowsChoice, probF),
                                       probF);
        }
        for (const auto* value :
             {&a.diff, &a.se, &a.ciLow, &a.ciHigh, &a.dfExact, &a.pExact, &a.probFExact, &a.hedgesG})
            appendExact(block.answers, *value, format);
        block.answerEnds.push_back(block.answers.size());
    }
}

} // namespace

class Runner::Impl {
public:
    Impl(const std::vector<std::string>& header, const ColumnMap& columns, TableFormat format,
         const Options& options, std::ostream& out)
        : header_(header), columns_(columns), format_(format), defaults_(options.defaults),
          windowOnly_(options.windowOnly), writer_(out, format) {}

    // The second thread may still be at work on the block before.
    ~Impl() {
        if (pending_.valid())
            pending_.wait();
    }

    void writeHeader() {
        for (const std::string& name : header_)
            writer_.field(name);
        for (const char* name : WindowColumns)
            writer_.field(name);
        if (!windowOnly_)
            for (const char* name : StandardColumns)
                writer_.field(name);
        writer_.endRecord();
    }

    // Runs one row and queues its output row; returns whether the window's run was done.
    bool row(std::vector<std::string>& fields) {
        std::string error;
        bool done = false;
        std::optional<StandardJob> job;
        if (fields.size() != header_.size()) {
            error = "row has " + std::to_string(fields.size()) + " fields; the header has " +
                    std::to_string(header_.size());
            fields.resize(header_.size());
        } else {
            try {
                const RowInputs inputs = read(fields);
                try {
                    done = runWindowsTest(inputs);
                } catch (const RowError& e) {
                    error = e.message;
                }
                if (!windowOnly_)
                    job = StandardJob{inputs, done ? std::optional(windowsChoice()) : std::nullopt};
            } catch (const RowError& e) {
                error = e.message;
            }
        }
        bool first = true;
        for (const std::string& f : fields) {
            AppendField(current_.text, f, format_, first);
            first = false;
        }
        writeWindowsAnswers(done, error);
        current_.ends.push_back(current_.text.size());
        current_.jobs.push_back(job);
        if (current_.size() == Block::Rows)
            ship();
        return done;
    }

    // Writes every row queued so far and flushes the output.
    void finish() {
        if (current_.size() != 0)
            ship();
        if (pending_.valid()) {
            pending_.get();
            write(previous_);
        }
        writer_.flush();
    }

private:
    // The full block goes on: its standard answers to the second thread, once the block before it
    // is back and written.
    void ship() {
        if (pending_.valid()) {
            pending_.get();
            write(previous_);
        }
        std::swap(current_, previous_);
        current_.clear();
        if (windowOnly_)
            write(previous_);
        else
            pending_ = std::async(std::launch::async, makeStandardAnswers, std::ref(previous_), format_);
    }

    void write(const Block& block) {
        std::size_t start = 0, answersStart = 0;
        for (std::size_t i = 0; i < block.size(); ++i) {
            const std::string_view first(block.text.data() + start, block.ends[i] - start);
            std::string_view rest;
            if (!windowOnly_)
                rest =
                    std::string_view(block.answers.data() + answersStart, block.answerEnds[i] - answersStart);
            writer_.record(first, rest);
            start = block.ends[i];
            answersStart = windowOnly_ ? 0 : block.answerEnds[i];
        }
    }

    const std::string& field(const std::vector<std::string>& fields, Column c) const {
        return fields[static_cast<std::size_t>(columns_.at(c))];
    }

    // A choice from its optional column, or the default where the column is absent or its cell empty.
    std::string choice(const std::vector<std::string>& fields, Column c, const std::string& fallback) const {
        if (columns_.at(c) < 0)
            return fallback;
        std::string value = Trimmed(field(fields, c));
        return value.empty() ? fallback : value;
    }

    // The inputs as the window's field checks read them, and the choices; a refused entry reports the
    // field check's message.
    RowInputs read(const std::vector<std::string>& fields) {
        const std::string known = choice(fields, KnownSd, defaults_.knownSd);
        const std::string level = choice(fields, Level, defaults_.level);
        const std::string sided = choice(fields, Sided, defaults_.sided);
        if (known != "0" && known != "1")
            throw RowError{"known_sd must be 0 or 1, not '" + known + "'"};
        if (level != "0.05" && level != "0.01")
            throw RowError{"level must be 0.05 or 0.01, not '" + level + "'"};
        if (sided != "1" && sided != "2")
            throw RowError{"sided must be 1 or 2, not '" + sided + "'"};
        choices_ = TestChoices{level, sided == "2", known == "1"};
        try {
            RowInputs in;
            in.n1 = StrToInt(field(fields, N1));
            in.mean1 = ReadRealField(field(fields, Mean1));
            in.sd1 = ReadRealField(field(fields, Sd1));
            in.n2 = StrToInt(field(fields, N2));
            in.mean2 = ReadRealField(field(fields, Mean2));
            in.sd2 = ReadRealField(field(fields, Sd2));
            in.knownSd = choices_.sdKnown;
            in.level = level == "0.05" ? 0.05 : 0.01;
            in.twoSided = choices_.twoSided;
            return in;
        } catch (const Exception& e) {
            throw RowError{e.what()};
        }
    }

    // The window's test; a run that stops reports what the general error display shows, "." appended.
    bool runWindowsTest(const RowInputs& in) {
        record_.Count1 = in.n1, record_.Mean1 = in.mean1, record_.Sd1 = in.sd1;
        record_.Count2 = in.n2, record_.Mean2 = in.mean2, record_.Sd2 = in.sd2;
        try {
            if (RunTest(record_, choices_) == RunOutcome::GuardRefused)
                throw RowError{GuardMessage};
        } catch (const Exception& e) {
            throw RowError{withFinalPeriod(e.what())};
        }
        return true;
    }

    TestKind windowsChoice() const {
        return std::array{TestKind::Z, TestKind::Pooled,
                          TestKind::Welch}[static_cast<std::size_t>(record_.TestMode)];
    }

    void textField(std::string_view text) { AppendField(current_.text, text, format_, false); }

    // A number as the window shows it, or an empty cell where the mode has none.
    void windowNumber(bool present, double value) {
        number_.clear();
        if (present)
            AppendFloatToStr(number_, value);
        textField(number_);
    }

    void writeWindowsAnswers(bool done, const std::string& error) {
        if (!done) {
            for (std::size_t i = 0; i + 1 < WindowColumns.size(); ++i)
                textField({});
            textField(error);
            return;
        }
        const TestRecord& r = record_;
        static constexpr std::array<const char*, 3> Tests{"z", "pooled", "welch"};
        textField(Tests[static_cast<std::size_t>(r.TestMode)]);
        const bool tTest = r.TestMode != 0;
        windowNumber(tTest, r.FValue);
        windowNumber(tTest, r.ProbF);
        windowNumber(true, tTest ? r.TValue : r.ZValue);
        windowNumber(tTest, r.DegFree);
        windowNumber(true, r.ProbT);
        textField(r.NullVerdict == RejectedText ? "rejected" : "not rejected");
        textField({});
    }

    const std::vector<std::string>& header_;
    const ColumnMap& columns_;
    const TableFormat format_;
    const Defaults& defaults_;
    const bool windowOnly_;
    TableWriter writer_;
    TestChoices choices_;
    TestRecord record_; // reused: every row writes the fields its mode reports
    std::string number_;
    Block current_;
    Block previous_;
    std::future<void> pending_; // the second thread's work on previous_; after it, so gone before it
};

Runner::Runner(const std::vector<std::string>& header, const ColumnMap& columns, TableFormat format,
               const Options& options, std::ostream& out)
    : impl_(std::make_unique<Impl>(header, columns, format, options, out)) {}

Runner::~Runner() = default;

void Runner::writeHeader() { impl_->writeHeader(); }

bool Runner::row(std::vector<std::string>& fields) { return impl_->row(fields); }

void Runner::finish() { impl_->finish(); }

} // namespace meandiff::batch
