#include "batch/batch.h"

#include "batch/table.h"
#include "engine/errors.h"
#include "engine/fieldvalue.h"
#include "engine/numtext.h"
#include "engine/testprocedure.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

namespace meandiff::batch {
namespace {

constexpr const char* Version = "1.2.0.10";

constexpr const char* Usage =
    "Usage: meandiff-batch [OPTIONS] [FILE]\n"
    "Runs the test of the difference between two means on every row of a table of summary\n"
    "statistics, as the meandiff window does, and writes the table with the results added.\n"
    "FILE is CSV or TSV (by --format, else by its extension .tsv or .tab; CSV otherwise);\n"
    "without FILE, or with -, the table is read from standard input.\n"
    "\n"
    "Columns: n1, mean1, sd1, n2, mean2, sd2 (required); known_sd (0/1), level (0.05/0.01),\n"
    "sided (1/2) and id (copied through) are optional.\n"
    "Added columns: test (z/pooled/welch), f, prob_f, statistic, df, p, verdict, error.\n"
    "\n"
    "  --format=csv|tsv   table format of input and output\n"
    "  --known-sd=0|1     default for known_sd (0: F test then pooled or Welch t test; 1: z test)\n"
    "  --level=0.05|0.01  default significance level\n"
    "  --sided=1|2        default kind of test (2: two-sided)\n"
    "  --help             this text;  --version  the version\n"
    "Exit status: 0 all rows done, 1 some rows have errors, 2 unusable command line, file or header.\n"
    "\n"
    "使い方: meandiff-batch [オプション] [ファイル]\n"
    "要約統計量の表の各行について、meandiff のウィンドウと同じ平均値の差の検定を行い、\n"
    "結果の列を加えた表を書き出します。ファイルは CSV または TSV です (--format で指定、\n"
    "なければ拡張子 .tsv / .tab で判断し、それ以外は CSV)。ファイルを省略するか - のときは\n"
    "標準入力から読みます。\n"
    "必須の列: n1, mean1, sd1, n2, mean2, sd2。省略できる列: known_sd (0/1: 母集団の標準偏差は既知),\n"
    "level (有意水準 0.05/0.01), sided (1: 片側検定, 2: 両側検定), id (そのまま写します)。\n"
    "加わる列: test, f, prob_f, statistic, df, p, verdict, error (ウィンドウが表示するメッセージ)。\n"
    "終了コード: 0 すべての行を計算, 1 エラーの行あり, 2 コマンドライン・ファイル・見出しが不正。\n";

enum Column { N1, Mean1, Sd1, N2, Mean2, Sd2, KnownSd, Level, Sided, Id, ColumnCount };
constexpr std::array<const char*, ColumnCount> ColumnNames{"n1",  "mean1",    "sd1",   "n2",    "mean2",
                                                           "sd2", "known_sd", "level", "sided", "id"};
constexpr int RequiredColumns = 6; // n1 .. sd2

constexpr std::array<const char*, 8> AddedColumns{"test", "f", "prob_f",  "statistic",
                                                  "df",   "p", "verdict", "error"};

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

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A row that cannot be done: its message is what the window would show.
struct RowError {
    std::string message;
};

// The choices of one row from its optional columns, or the defaults where a column is absent or
// its cell empty.
TestChoices rowChoices(const std::vector<std::string>& fields, const std::array<int, ColumnCount>& at,
                       const Defaults& defaults) {
    auto value = [&](Column c, const std::string& fallback) -> const std::string& {
        if (at[c] < 0 || fields[static_cast<std::size_t>(at[c])].empty())
            return fallback;
        return fields[static_cast<std::size_t>(at[c])];
    };
    const std::string& known = value(KnownSd, defaults.knownSd);
    const std::string& level = value(Level, defaults.level);
    const std::string& sided = value(Sided, defaults.sided);
    if (known != "0" && known != "1")
        throw RowError{"known_sd must be 0 or 1, not '" + known + "'"};
    if (level != "0.05" && level != "0.01")
        throw RowError{"level must be 0.05 or 0.01, not '" + level + "'"};
    if (sided != "1" && sided != "2")
        throw RowError{"sided must be 1 or 2, not '" + sided + "'"};
    return TestChoices{level, sided == "2", known == "1"};
}

class Runner {
public:
    Runner(const std::vector<std::string>& header, TableFormat format, const Defaults& defaults,
           std::ostream& out)
        : header_(header), defaults_(defaults), writer_(out, format) {
        at_.fill(-1);
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string name = trimmed(header[i]);
            int c = 0;
            while (c < ColumnCount && name != ColumnNames[static_cast<std::size_t>(c)])
                ++c;
            if (c == ColumnCount)
                throw UsageError("unknown column '" + name + "'");
            if (at_[static_cast<std::size_t>(c)] >= 0)
                throw UsageError("column '" + name + "' appears twice");
            at_[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
        std::string missing;
        for (int c = 0; c < RequiredColumns; ++c)
            if (at_[static_cast<std::size_t>(c)] < 0)
                missing +=
                    (missing.empty() ? "" : ", ") + std::string(ColumnNames[static_cast<std::size_t>(c)]);
        if (!missing.empty())
            throw UsageError("missing column(s): " + missing);
    }

    void writeHeader() {
        for (const std::string& name : header_)
            writer_.field(name);
        for (const char* name : AddedColumns)
            writer_.field(name);
        writer_.endRecord();
    }

    // Runs one row and writes its output row; returns whether it was done without error.
    bool row(std::vector<std::string>& fields) {
        std::string error;
        bool done = false;
        if (fields.size() != header_.size()) {
            error = "row has " + std::to_string(fields.size()) + " fields; the header has " +
                    std::to_string(header_.size());
            fields.resize(header_.size());
        } else {
            try {
                done = run(fields);
            } catch (const RowError& e) {
                error = e.message;
            }
        }
        for (const std::string& f : fields)
            writer_.field(f);
        if (done) {
            writeResults();
        } else {
            for (std::size_t i = 0; i + 1 < AddedColumns.size(); ++i)
                writer_.field({});
            writer_.field(error);
        }
        writer_.endRecord();
        return done;
    }

private:
    const std::string& field(const std::vector<std::string>& fields, Column c) const {
        return fields[static_cast<std::size_t>(at_[c])];
    }

    // Reads the inputs as the window's field checks do and runs the window's test. A refused entry
    // reports the field check's message; a run that stops reports what the general error display
    // shows, "." appended.
    bool run(const std::vector<std::string>& fields) {
        const TestChoices choices = rowChoices(fields, at_, defaults_);
        try {
            record_.Count1 = StrToInt(field(fields, N1));
            record_.Mean1 = ReadRealField(field(fields, Mean1));
            record_.Sd1 = ReadRealField(field(fields, Sd1));
            record_.Count2 = StrToInt(field(fields, N2));
            record_.Mean2 = ReadRealField(field(fields, Mean2));
            record_.Sd2 = ReadRealField(field(fields, Sd2));
        } catch (const Exception& e) {
            throw RowError{e.what()};
        }
        try {
            if (RunTest(record_, choices) == RunOutcome::GuardRefused)
                throw RowError{GuardMessage};
        } catch (const Exception& e) {
            throw RowError{withFinalPeriod(e.what())};
        }
        return true;
    }

    // A number as the window shows it, or an empty cell where the mode has none.
    void number(bool present, double value) {
        number_.clear();
        if (present)
            AppendFloatToStr(number_, value);
        writer_.field(number_);
    }

    void writeResults() {
        const TestRecord& r = record_;
        static constexpr std::array<const char*, 3> Tests{"z", "pooled", "welch"};
        writer_.field(Tests[static_cast<std::size_t>(r.TestMode)]);
        const bool tTest = r.TestMode != 0;
        number(tTest, r.FValue);
        number(tTest, r.ProbF);
        number(true, tTest ? r.TValue : r.ZValue);
        number(tTest, r.DegFree);
        number(true, r.ProbT);
        writer_.field(r.NullVerdict == RejectedText ? "rejected" : "not rejected");
        writer_.field({});
    }

    const std::vector<std::string>& header_;
    const Defaults& defaults_;
    TableWriter writer_;
    std::array<int, ColumnCount> at_{};
    TestRecord record_; // reused: every row writes the fields its mode reports
    std::string number_;
};

struct Options {
    std::optional<TableFormat> format;
    Defaults defaults;
    std::string file; // empty or "-": standard input
    bool help = false;
    bool version = false;
};

Options parseArgs(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto valueOf = [&](const std::string& name) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0)
                return a.substr(name.size() + 1);
            if (a == name) {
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

} // namespace

int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    // The window reads "0.05" with the user's separator; the table's numbers always use ".".
    SetDecimalSeparator(".");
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
            file.open(options.file, std::ios::binary);
            if (!file)
                throw UsageError("cannot open '" + options.file + "': " + std::strerror(errno));
        }
        std::istream& input = fromStdin ? in : file;
        const TableFormat format = options.format.value_or(
            endsWith(options.file, ".tsv") || endsWith(options.file, ".tab") ? TableFormat::Tsv
                                                                             : TableFormat::Csv);

        TableReader reader(input, format);
        std::vector<std::string> header;
        if (!reader.next(header))
            throw UsageError("the table has no header row");
        if (header[0].rfind("\xEF\xBB\xBF", 0) == 0) // a byte order mark some spreadsheets write
            header[0].erase(0, 3);
        Runner runner(header, format, options.defaults, out);
        runner.writeHeader();

        long rows = 0;
        long failed = 0;
        std::vector<std::string> fields;
        while (reader.next(fields)) {
            if (fields.size() == 1 && fields[0].empty())
                continue; // a blank line holds no row
            ++rows;
            if (!runner.row(fields))
                ++failed;
        }
        out.flush();
        err << "meandiff-batch: " << rows << " rows, " << rows - failed << " done, " << failed
            << " with errors\n";
        return failed == 0 ? 0 : 1;
    } catch (const UsageError& e) {
        err << "meandiff-batch: " << e.what() << "\n(meandiff-batch --help shows the usage)\n";
        return 2;
    }
}

} // namespace meandiff::batch
