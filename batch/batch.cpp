#include "batch/batch.h"

#include "batch/columns.h"
#include "batch/encoding.h"
#include "batch/options.h"
#include "batch/outputfile.h"
#include "batch/progress.h"
#include "batch/rows.h"
#include "batch/run.h"
#include "batch/table.h"
#include "batch/usage.h"
#include "batch/useroutput.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace meandiff::batch {
namespace {

constexpr const char* Version = "meandiff-batch " MEANDIFF_VERSION;

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

struct Summary {
    long rows = 0;
    long failed = 0;
    long withoutWindowsAnswers = 0;
};

// The rows of a table whose header has been read, from reader to output, with a progress line where
// one is given.
Summary runRows(TableReader& reader, const RowSetup& setup, TableWriter& writer, int threads,
                ProgressLine* progressLine, const Runner::RowReport& report) {
    CellCodec codec(setup.encoding);
    Runner runner(setup, writer, threads, report);
    if (progressLine)
        progressLine->start([&runner] { return runner.progress(); });
    // The line stops looking at the runner before the runner goes, however the run ends.
    struct StopLine {
        ProgressLine* line;
        ~StopLine() {
            if (line)
                line->end();
        }
    } stopLine{progressLine};
    std::vector<std::string> fields;
    try {
        while (reader.next(fields)) {
            if (IsBlankRecord(fields, &codec))
                continue; // a blank line, or a spreadsheet's empty row, holds no row
            runner.add(fields, reader.backslashed(), reader.line(), reader.position());
        }
    } catch (const TableError&) {
        runner.finish(); // the rows before it are written
        throw;
    }
    runner.finish();
    return {runner.rows(), runner.failed(), runner.withoutWindowsAnswers()};
}

// A record's fields in UTF-8.
std::vector<std::string> inUtf8(const std::vector<std::string>& fields, CellCodec& codec) {
    std::vector<std::string> text;
    std::string storage;
    for (const std::string& field : fields)
        text.emplace_back(codec.utf8(field, storage));
    return text;
}

// What a line held, for a message: its fields as the table separates them, without the empty ones at
// its end, cut short where long.
std::string lineText(const std::vector<std::string>& fields, TableFormat format) {
    std::size_t count = fields.size();
    while (count > 0 && Trimmed(fields[count - 1]).empty())
        --count;
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        AppendField(text, fields[i], format, i == 0);
    constexpr std::size_t Longest = 60;
    if (text.size() <= Longest)
        return text;
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return text.substr(0, cut) + "...";
}

// The columns of the header, the table's first record that is not blank, its names in UTF-8. A header
// that names none of the required columns is often a title above the real header: the message names
// what it held, and the line of the header where one follows soon.
ColumnMap readColumns(TableReader& reader, const std::vector<std::string>& header, long headerLine,
                      TableFormat format, const ColumnNamesGiven& given, CellCodec& codec) {
    try {
        return ColumnMap(header, format, given);
    } catch (const MissingColumns& e) {
        if (!e.noneFound())
            throw;
        const std::string held = lineText(header, format);
        const std::string first = std::to_string(headerLine);
        std::vector<std::string> fields;
        try {
            for (int looked = 0; looked < 20 && reader.next(fields); ++looked) {
                try {
                    ColumnMap found(inUtf8(fields, codec), format, given);
                } catch (const UsageError&) {
                    continue;
                }
                const std::string line = std::to_string(reader.line());
                throw UsageError(
                    {"the header is on line " + line + ", below '" + held + "' on line " + first +
                         ": remove the lines above the header, so that it is the table's first line",
                     "見出しは " + line + " 行目にあり、その上の " + first + " 行目は '" + held +
                         "' です。見出しが表の最初の行になるように、その上の行を削除してください"});
            }
        } catch (const TableError&) {
            // Past the header the table does not read on: say what the first line held.
        }
        throw UsageError(
            {e.text(Language::English) + "; line " + first + " holds '" + held +
                 "': if that is a title, remove it, so that the header is the table's first line",
             e.text(Language::Japanese) + "。" + first + " 行目は '" + held +
                 "' です。表題なら削除して、見出しを表の最初の行にしてください"});
    }
}

// Whether the table goes to the terminal of standard error: the same device, or the process's own
// terminal (/dev/tty) where standard error is one.
bool toErrorsTerminal(const std::string& output, int outputFd, int errorFd) {
    struct stat error, table;
    if (errorFd < 0 || fstat(errorFd, &error) != 0 || !S_ISCHR(error.st_mode) || !isatty(errorFd))
        return false;
    if (output.empty() ? outputFd < 0 || fstat(outputFd, &table) != 0 : stat(output.c_str(), &table) != 0)
        return false;
    return S_ISCHR(table.st_mode) && (table.st_rdev == error.st_rdev || table.st_rdev == makedev(5, 0));
}

// "meandiff-batch: FILE: " before a message, in both languages.
Message fromProgram(const std::string& source, const Message& message) {
    const std::string prefix = "meandiff-batch: " + (source.empty() ? "" : source + ": ");
    return {prefix + message.en, prefix + message.ja};
}

// The table's input: the file named, or standard input.
struct Input {
    std::ifstream file;
    std::istream* stream = nullptr;
    std::string source;                  // the name messages give it; empty for standard input
    std::optional<struct stat> identity; // where known, so that -o may not name it
    std::uint64_t size = 0;              // the bytes to read, where known (a file); else 0
};

void openInput(const Options& options, std::istream& in, const Environment& environment, Input& input) {
    struct stat st {};
    if (options.file.empty() || options.file == "-") {
        input.stream = &in;
        if (environment.inputFd >= 0 && fstat(environment.inputFd, &st) == 0) {
            input.identity = st;
            // A file behind standard input is read from where the shell left it.
            const off_t at = lseek(environment.inputFd, 0, SEEK_CUR);
            if (S_ISREG(st.st_mode) && at >= 0 && at < st.st_size)
                input.size = static_cast<std::uint64_t>(st.st_size - at);
        }
        return;
    }
    if (stat(options.file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw UsageError(
                {"'" + options.file + "' is a folder; give the table file inside it",
                 "'" + options.file + "' はフォルダーです。その中の表のファイルを指定してください"});
        input.identity = st;
        if (S_ISREG(st.st_mode))
            input.size = static_cast<std::uint64_t>(st.st_size);
    }
    input.file.open(options.file, std::ios::binary);
    if (!input.file) {
        const Message why = SystemError(errno);
        throw UsageError({"cannot open '" + options.file + "': " + why.en,
                          "'" + options.file + "' を開けません: " + why.ja});
    }
    input.stream = &input.file;
    input.source = options.file;
}

// The header, the table's first record that is not blank, and where the columns stand in it.
struct Header {
    std::vector<std::string> fields;
    std::vector<std::size_t> backslashed;
    ColumnMap columns;
};

Header readHeader(TableReader& reader, CellCodec& codec, TableFormat format, const ColumnNamesGiven& given) {
    std::vector<std::string> fields;
    // Blank lines and empty rows before the header hold nothing.
    do {
        if (!reader.next(fields))
            throw UsageError({"the table has no header row", "表に見出しの行がありません"});
    } while (IsBlankRecord(fields, &codec));
    std::vector<std::size_t> backslashed = reader.backslashed();
    const long line = reader.line();
    ColumnMap columns = readColumns(reader, inUtf8(fields, codec), line, format, given, codec);
    return {std::move(fields), std::move(backslashed), columns};
}

// A table goes out as it came: with a byte order mark, with CR LF, in its encoding.
OutputStyle outputStyleOf(const Options& options, const InputText& text, const TableReader& reader) {
    OutputStyle style;
    style.encoding = options.encoding;
    style.byteOrderMark = options.byteOrderMark || text.hadByteOrderMark();
    style.crlf = reader.lineEnd() == LineEnd::CrLf;
    return style;
}

RowRules rowRules(const Options& options) {
    RowRules rules;
    rules.defaults = options.defaults;
    rules.decimal = options.decimal;
    rules.test = options.test;
    rules.windowAnswers = !options.standardOnly;
    rules.standardAnswers = !options.windowOnly;
    return rules;
}

// Whether a progress line shows: on a terminal, where the table does not go to that same terminal,
// where it would land among the rows.
bool showsProgress(const Options& options, const Environment& environment) {
    return environment.progress &&
           !toErrorsTerminal(options.output, environment.outputFd, environment.errorFd);
}

// "4 rows, 3 done, 1 with errors", and the rows whose standard answers stand in for the window's.
Message summaryMessage(const Summary& summary) {
    const std::string rows = std::to_string(summary.rows),
                      done = std::to_string(summary.rows - summary.failed),
                      failed = std::to_string(summary.failed);
    Message m{rows + (summary.rows == 1 ? " row, " : " rows, ") + done + " done, " + failed + " with errors",
              rows + " 行、" + done + " 行を計算、" + failed + " 行にエラー"};
    if (summary.withoutWindowsAnswers > 0) {
        const std::string n = std::to_string(summary.withoutWindowsAnswers);
        m.en += ", " + n + " without the window's answers (a level or mu it has no test for)";
        m.ja += "、" + n + " 行はウィンドウの答えなし (ウィンドウに検定のない有意水準または mu)";
    }
    return fromProgram({}, m);
}

} // namespace

int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
             const Environment& environment) {
    UserOutput user(err, environment.language, environment.charset);
    std::optional<OutputFile> outputFile;
    Input input;
    std::string outputName;
    try {
        const Options options = ParseArgs(args);
        if (options.help) {
            out << InCharset(UsageText(environment.language), environment.charset);
            return 0;
        }
        if (options.version) {
            out << Version << '\n';
            return 0;
        }
        openInput(options, in, environment, input);
        outputName = options.output;
        if (!options.output.empty())
            outputFile.emplace(options.output, input.identity ? &*input.identity : nullptr);

        const TableFormat format = options.format.value_or(
            endsWith(options.file, ".tsv") || endsWith(options.file, ".tab") ? TableFormat::Tsv
                                                                             : TableFormat::Csv);
        InputText text(*input.stream, options.encoding);
        TableReader reader(text, format);
        CellCodec codec(options.encoding);
        const Header header = readHeader(reader, codec, format, options.columnNames);
        const OutputStyle style = outputStyleOf(options, text, reader);
        const RowSetup setup{header.columns,  header.fields.size(), rowRules(options),   format,
                             style.lineEnd(), options.encoding,     environment.language};
        TableWriter writer(outputFile ? outputFile->stream() : out, format, style);
        std::string headerText;
        AppendHeader(headerText, header.fields, header.backslashed, setup);
        writer.records(headerText);

        std::optional<ProgressLine> progressLine;
        if (showsProgress(options, environment))
            progressLine.emplace(user, input.size, environment.progressAfter, environment.progressEvery);
        // Each row that was not done, named with its line on standard error.
        const Runner::RowReport report = [&user, &input](long line, const Message& message) {
            user.line(fromProgram(input.source, AtLine(line, message)));
        };
        const Summary summary =
            runRows(reader, setup, writer, options.threads > 0 ? options.threads : AvailableCores(),
                    progressLine ? &*progressLine : nullptr, report);
        if (outputFile)
            outputFile->commit();
        user.line(summaryMessage(summary));
        return summary.failed == 0 ? 0 : 1;
    } catch (const WriteError& e) {
        // Named as the user named it, never by a temporary file.
        const bool named = !outputName.empty();
        user.line(
            fromProgram({}, {(named ? "cannot write '" + outputName + "': " : "cannot write the output: ") +
                                 e.text(Language::English),
                             (named ? "'" + outputName + "' に書けません: " : "出力を書けません: ") +
                                 e.text(Language::Japanese)}));
    } catch (const OutputRefused& e) {
        // The message names the output, which is not the input.
        user.line(fromProgram({}, {e.text(Language::English), e.text(Language::Japanese)}));
    } catch (const CommandLineError& e) {
        user.line(fromProgram({}, {e.text(Language::English), e.text(Language::Japanese)}));
        user.line(
            {"(meandiff-batch --help shows the usage)", "(使い方は meandiff-batch --help で表示されます)"});
    } catch (const BatchError& e) {
        user.line(fromProgram(input.source, {e.text(Language::English), e.text(Language::Japanese)}));
    }
    return 2;
}

} // namespace meandiff::batch
