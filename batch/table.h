#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

enum class TableFormat { Csv, Tsv };

// Reads one record at a time: CSV with RFC 4180 quoting (a quoted field may hold commas, quotes
// doubled, and line breaks), or TSV with fields split at TABs. Records end with LF or CR LF.
class TableReader {
public:
    TableReader(std::istream& in, TableFormat format) : in_(in), format_(format) {}

    // Fills fields (reusing its storage) with the next record; false at the end of the input.
    bool next(std::vector<std::string>& fields);

private:
    bool nextCsv(std::vector<std::string>& fields);
    bool nextTsv(std::vector<std::string>& fields);

    std::istream& in_;
    TableFormat format_;
    std::string line_;
};

// Writes one record, each field quoted in CSV where it must be (a comma, a quote, CR or LF);
// TSV fields are written as they are, a TAB or line break inside one turned into a space. A record
// is collected in one buffer, kept from record to record, and written whole.
class TableWriter {
public:
    TableWriter(std::ostream& out, TableFormat format) : out_(out), format_(format) {}

    void field(std::string_view text);
    void endRecord();

private:
    std::ostream& out_;
    TableFormat format_;
    std::string record_;
    bool first_ = true;
};

} // namespace meandiff::batch
