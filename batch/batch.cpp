#include "batch/batch.h"

#include "batch/outputfile.h"
#include "batch/standardanswers.h"
#include "batch/table.h"
#include "batch/usage.h"
#include "engine/errors.h"
#include "engine/fieldvalue.h"
#include "engine/numtext.h"
#include "engine/testprocedure.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>

namespace meandiff::batch {
namespace {

constexpr const char* Version = "meandiff-batch 1.2.0.10";

enum Column { N1, Mean1, Sd1, N2, Mean2, Sd2, KnownSd, Level, Sided, ColumnCount };
constexpr std::array<const char*, ColumnCount> ColumnNames{"n1",  "mean1",    "sd1",   "n2",   "mean2",
                                                           "sd2", "known_sd", "level", "sided"};
constexpr int RequiredColumns = 6; // n1 .. sd2

constexpr std::array<const char*, 8> WindowColumns{"test", "f", "prob_f",  "statistic",
                                                   "df",   "p", "verdict", "error"};
constexpr std::array<const char*, 8> StandardColumns{"diff",     "se",      "ci_low",       "ci_high",
                                                     "df_exact", "p_exact", "prob_f_exact", "hedges_g"};

// Defaults of the optional columns, as their texts.
struct Defaults {
    std::string knownSd = "0";
    std::string level = "0.05";
    std::string sided = "2";
};

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

// The known column a header name stands for, or ColumnCount.
int knownColumn(std::string_view name) {
    const std::string key = lowered(trimmed(name));
    for (int c = 0; c < ColumnCount; ++c)
        if (key == ColumnNames[static_cast<std::size_t>(c)])
            return c;
    return ColumnCount;
}

bool namesRequiredColumns(const std::vector<std::string>& names) {
    int found = 0;
    for (const std::string& name : names)
        found += knownColumn(name) < RequiredColumns;
    return found == RequiredColumns;
}

std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = s.find(separator, start);
        parts.emplace_back(s.substr(start, at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A header without the required columns is often a table of another kind: say which, and what to do.
[[noreturn]] void refuseHeader(const std::vector<std::string>& header, TableFormat format,
                               const std::string& missing) {
    const std::string& first = header.front();
    bool nul = false;
    for (const std::string& name : header)
        nul = nul || name.find('\0') != std::string::npos;
    if (nul || first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0)
        throw UsageError(
            "the file is UTF-16 text (what Excel saves as \"Unicode Text\"); save it as \"CSV UTF-8\" "
            "or convert it: iconv -f UTF-16 -t UTF-8 FILE > FILE.csv");
    // A header read as one field that, split at another separator, names the required columns.
    const std::string joined = header.size() == 1 ? first : std::string();
    auto separatedBy = [&joined](char separator) {
        return joined.find(separator) != std::string::npos && namesRequiredColumns(split(joined, separator));
    };
    if (format == TableFormat::Csv && separatedBy('\t'))
        throw UsageError("the header is separated by TABs: this is a TSV table; read it with --format=tsv");
    if (format == TableFormat::Tsv && separatedBy(','))
        throw UsageError("the header is separated by commas: this is a CSV table; read it with --format=csv");
    if (separatedBy(';'))
        throw UsageError(
            "the header is separated by semicolons, as spreadsheets write CSV where the decimal sign is "
            "a comma; export the table with commas between fields and \".\" as the decimal sign");
    throw UsageError("missing column(s): " + missing);
}

// A row that cannot be done: its message is what the window would show.
struct RowError {
    std::string message;
};

struct Options {
    std::optional<TableFormat> format;
    Defaults defaults;
    std::string file;   // empty or "-": standard input
    std::string output; // empty: standard output
    bool windowOnly = false;
    bool help = false;
    bool version = false;
};

Options parseArgs(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto valueOf = [&](const std::string& name,
                           const char* shortName = nullptr) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0)
                return a.substr(name.size() + 1);
            if (a == name || (shortName && a == shortName)) {
                if (i + 1 == args.size())
                    throw UsageError(name + " needs a value");
                return args[++i];
            }
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--window-only") {
            o.windowOnly = true;
        } else if (auto v = valueOf("--format")) {
            if (*v != "csv" && *v != "tsv")
                throw UsageError("--format must be csv or tsv");
            o.format = *v == "csv" ? TableFormat::Csv : TableFormat::Tsv;
        } else if (auto known = valueOf("--known-sd")) {
            if (*known != "0" && *known != "1")
                throw UsageError("--known-sd must be 0 or 1");
            o.defaults.knownSd = *known;
        } else if (auto level = valueOf("--level")) {
            if (*level != "0.05" && *level != "0.01")
                throw UsageError("--level must be 0.05 or 0.01");
            o.defaults.level = *level;
        } else if (auto sided = valueOf("--sided")) {
            if (*sided != "1" && *sided != "2")
                throw UsageError("--sided must be 1 or 2");
            o.defaults.sided = *sided;
        } else if (auto output = valueOf("--output", "-o")) {
            if (output->empty() || *output == "-")
                throw UsageError("--output needs a file name");
            o.output = *output;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else if (!o.file.empty()) {
            throw UsageError("more than one file");
        } else {
            o.file = a;
        }
    }
    return o;
}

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

class Runner {
public:
    Runner(const std::vector<std::string>& header, TableFormat format, const Options& options,
           std::ostream& out)
        : header_(header), format_(format), defaults_(options.defaults), windowOnly_(options.windowOnly),
          writer_(out, format) {
        at_.fill(-1);
        for (std::size_t i = 0; i < header.size(); ++i) {
            const int c = knownColumn(header[i]);
            if (c == ColumnCount)
                continue; // any other column is the user's own and goes through unchanged
            if (at_[static_cast<std::size_t>(c)] >= 0)
                throw UsageError("column '" + trimmed(header[i]) + "' appears twice");
            at_[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
        std::string missing;
        for (int c = 0; c < RequiredColumns; ++c)
            if (at_[static_cast<std::size_t>(c)] < 0)
                missing +=
                    (missing.empty() ? "" : ", ") + std::string(ColumnNames[static_cast<std::size_t>(c)]);
        if (!missing.empty())
            refuseHeader(header, format, missing);
    }

    // The second thread may still be at work on the block before.
    ~Runner() {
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
        return fields[static_cast<std::size_t>(at_[c])];
    }

    // A choice from its optional column, or the default where the column is absent or its cell empty.
    std::string choice(const std::vector<std::string>& fields, Column c, const std::string& fallback) const {
        if (at_[c] < 0)
            return fallback;
        std::string value = trimmed(field(fields, c));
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
    const TableFormat format_;
    const Defaults& defaults_;
    const bool windowOnly_;
    TableWriter writer_;
    std::array<int, ColumnCount> at_{};
    TestChoices choices_;
    TestRecord record_; // reused: every row writes the fields its mode reports
    std::string number_;
    Block current_;
    Block previous_;
    std::future<void> pending_; // the second thread's work on previous_; after it, so gone before it
};

// "rows done, rows per second" on one line of a terminal, once a run has lasted a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void row(long rows) {
        if (!enabled_ || (rows & 1023) != 0)
            return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        err_ << "\rmeandiff-batch: " << rows << " rows, "
             << static_cast<long>(static_cast<double>(rows) / seconds) << " rows/s" << std::flush;
        shown_ = true;
    }

    // Clears the line before the summary takes its place.
    void end() {
        if (shown_)
            err_ << "\r\033[K" << std::flush;
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& err_;
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
    bool shown_ = false;
};

} // namespace

int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
             bool progress) {
    // The window reads "0.05" with the user's separator; the table's numbers always use ".".
    SetDecimalSeparator(".");
    std::optional<OutputFile> outputFile;
    ProgressLine progressLine(err, progress);
    std::string source = "standard input";
    try {
        const Options options = parseArgs(args);
        if (options.help) {
            out << Usage;
            return 0;
        }
        if (options.version) {
            out << Version << '\n';
            return 0;
        }

        std::ifstream file;
        const bool fromStdin = options.file.empty() || options.file == "-";
        if (!fromStdin) {
            std::error_code ec;
            if (std::filesystem::is_directory(options.file, ec))
                throw UsageError("'" + options.file + "' is a folder; give the table file inside it");
            file.open(options.file, std::ios::binary);
            if (!file)
                throw UsageError("cannot open '" + options.file + "': " + std::strerror(errno));
            source = options.file;
        }
        std::istream& input = fromStdin ? in : file;
        const TableFormat format = options.format.value_or(
            endsWith(options.file, ".tsv") || endsWith(options.file, ".tab") ? TableFormat::Tsv
                                                                             : TableFormat::Csv);

        TableReader reader(input, format);
        std::vector<std::string> header;
        try {
            if (!reader.next(header))
                throw UsageError("the table has no header row");
        } catch (const TableError& e) {
            throw UsageError(e.what());
        }
        if (header[0].rfind("\xEF\xBB\xBF", 0) == 0) // a byte order mark some spreadsheets write
            header[0].erase(0, 3);

        if (!options.output.empty())
            outputFile.emplace(options.output);
        std::ostream& output = outputFile ? outputFile->stream() : out;
        Runner runner(header, format, options, output);
        runner.writeHeader();

        long rows = 0;
        long failed = 0;
        std::vector<std::string> fields;
        try {
            while (reader.next(fields)) {
                if (fields.size() == 1 && fields[0].empty())
                    continue; // a blank line holds no row
                ++rows;
                if (!runner.row(fields))
                    ++failed;
                progressLine.row(rows);
            }
        } catch (const TableError& e) {
            runner.finish(); // the rows before it are written
            throw UsageError(e.what());
        }
        runner.finish();
        if (outputFile)
            outputFile->commit();
        progressLine.end();
        err << "meandiff-batch: " << rows << " rows, " << rows - failed << " done, " << failed
            << " with errors\n";
        return failed == 0 ? 0 : 1;
    } catch (const UsageError& e) {
        progressLine.end();
        err << "meandiff-batch: " << (source == "standard input" ? "" : source + ": ") << e.what()
            << "\n(meandiff-batch --help shows the usage)\n";
    } catch (const WriteError& e) {
        progressLine.end();
        err << "meandiff-batch: cannot write the output: " << e.what() << "\n";
    }
    return 2;
}

} // namespace meandiff::batch
