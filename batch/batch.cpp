#include "batch/batch.h"

#include "batch/columns.h"
#include "batch/options.h"
#include "batch/outputfile.h"
#include "batch/progress.h"
#include "batch/run.h"
#include "batch/table.h"
#include "batch/usage.h"
#include "engine/numtext.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace meandiff::batch {
namespace {

constexpr const char* Version = "meandiff-batch 1.2.0.10";

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

} // namespace

int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
             bool progress) {
    // The window reads "0.05" with the user's separator; the table's numbers always use ".".
    SetDecimalSeparator(".");
    std::optional<OutputFile> outputFile;
    ProgressLine progressLine(err, progress);
    std::string source = "standard input";
    try {
        const Options options = ParseArgs(args);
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
        const ColumnMap columns(header, format);
        Runner runner(header, columns, format, options, output);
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
