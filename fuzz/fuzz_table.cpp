// The table reader and the batch program's row handling on any bytes: no crash, no sanitizer report,
// and the properties a user relies on. The first byte chooses the options (CSV or TSV, with or without
// the standard answers or with them alone, on one thread or three, UTF-8 or CP932); the rest is the
// table.
//  - The run ends with exit status 0 or 1 and one output row per input row after the header, or with
//    exit status 2 and a message.
//  - The input's records, written by the table writer and read back, are the same fields (but for
//    the one text no writer can spell for both readings: a backslash and a quote before a separator
//    or a line break, which reads as R's escaped quote at a field's end).
// Memory stays bounded because no record may pass 1 MiB; libFuzzer's own limit catches the rest.
#include "batch/batch.h"
#include "batch/cells.h"
#include "batch/table.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using meandiff::batch::TableFormat;
using meandiff::batch::TableReader;
using meandiff::batch::TableWriter;

// The records of a text, or false when the reader refuses it.
bool readAll(const std::string& text, TableFormat format, std::vector<std::vector<std::string>>& records) {
    std::istringstream in(text);
    TableReader reader(in, format);
    try {
        for (std::vector<std::string> fields; reader.next(fields);)
            records.push_back(fields);
    } catch (const meandiff::batch::TableError&) {
        return false;
    }
    return true;
}

// Sizes of a million and more make sums of a million terms and more: seconds for one input, which
// the fuzzer would take for a hang. Inputs with six hex digits in a row are left out.
bool mayHoldHugeSizes(const std::string& text) {
    int run = 0;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        run = hex ? run + 1 : 0;
        if (run >= 6)
            return true;
    }
    return false;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0)
        return 0;
    const TableFormat format = (data[0] & 1) ? TableFormat::Tsv : TableFormat::Csv;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::vector<std::string>> records;
    const bool readable = readAll(text, format, records);
    const auto spellable = [&](const std::string& field) {
        for (std::size_t at = field.find("\\\""); at != std::string::npos; at = field.find("\\\"", at + 1)) {
            const char next = at + 2 < field.size() ? field[at + 2] : '\0';
            if (next == format.separator || next == '\r' || next == '\n')
                return false;
        }
        return true;
    };
    const bool allSpellable = std::all_of(records.begin(), records.end(), [&](const auto& record) {
        return std::all_of(record.begin(), record.end(), spellable);
    });
    if (readable && allSpellable) {
        std::ostringstream written;
        {
            TableWriter writer(written, format);
            for (const auto& record : records) {
                for (const std::string& field : record)
                    writer.field(field);
                writer.endRecord();
            }
        }
        std::vector<std::vector<std::string>> again;
        if (!readAll(written.str(), format, again) || again != records)
            fail("a written table reads back differently");
    }

    if (mayHoldHugeSizes(text))
        return 0;
    std::vector<std::string> args{format == TableFormat::Tsv ? "--format=tsv" : "--format=csv"};
    if (data[0] & 2)
        args.push_back("--window-only");
    else if (data[0] & 16)
        args.push_back("--standard-only");
    args.push_back(data[0] & 4 ? "--threads=3" : "--threads=1");
    if (data[0] & 8)
        args.push_back("--encoding=cp932"); // its bytes never stand for a separator, quote, CR or LF
    std::istringstream in(text);
    std::ostringstream out, err;
    const int status = meandiff::batch::runBatch(args, in, out, err);
    if (status == 2) {
        if (err.str().empty())
            fail("exit status 2 without a message");
        return 0;
    }
    if (status != 0 && status != 1)
        fail("an exit status other than 0, 1 and 2");
    if (!readable)
        fail("a table the reader refuses was run to the end");
    // Records after the header, the first that is not blank, blank ones left out, as the raw bytes give
    // them. (A CP932 table's full-width space is a blank the raw bytes do not show.)
    if ((data[0] & 8) && std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; }))
        return 0;
    std::size_t rows = 0;
    bool header = false;
    for (const auto& record : records) {
        if (meandiff::batch::IsBlankRecord(record))
            continue;
        rows += header;
        header = true;
    }
    std::vector<std::vector<std::string>> output;
    if (!readAll(out.str(), format, output) || output.size() != rows + 1)
        fail("not one output row per input row");
    return 0;
}
