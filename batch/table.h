#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

enum class TableFormat { Csv, Tsv };

// A table that cannot be read on: its message names the line.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An output that cannot be written: a full disk, a closed pipe.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one record at a time, fields separated by commas (CSV) or TABs (TSV), records ending with
// LF or CR LF. Quoting is the one pandas and Python's csv module write and read: a field that
// starts with a quote is quoted, may hold separators, quotes doubled and line breaks, and ends at
// its closing quote; a quote anywhere else is an ordinary character. A record may hold at most
// MaxRecordBytes, so memory stays bounded whatever the input.
class TableReader {
public:
    static constexpr std::size_t MaxRecordBytes = std::size_t{1} << 20;

    TableReader(std::istream& in, TableFormat format);

    // Fills fields (reusing its storage) with the next record; false at the end of the input.
    // Raises TableError for a quoted field that never closes or a record past the limit.
    bool next(std::vector<std::string>& fields);

    // The line on which the last record began (the first line is 1).
    long line() const { return recordLine_; }

private:
    int get();
    int peek();
    bool refill();

    std::istream& in_;
    char separator_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    long line_ = 1;
    long recordLine_ = 0;
};

// Appends one field to out, after a separator unless it is the record's first: quoted where it must
// be (a separator, a quote, CR or LF), so that the reader gives back exactly the field written.
void AppendField(std::string& out, std::string_view text, TableFormat format, bool first);

// Writes one record at a time, fields as AppendField writes them. Records collect in a buffer that
// goes to the stream in large pieces; a failed write raises WriteError.
class TableWriter {
public:
    TableWriter(std::ostream& out, TableFormat format);
    ~TableWriter();

    void field(std::string_view text);
    void endRecord();
    // A whole record whose fields were made by AppendField, in pieces; the line end is added.
    void record(std::string_view first, std::string_view rest);
    // Writes what the buffer holds and flushes the stream.
    void flush();

private:
    void write();

    std::ostream& out_;
    TableFormat format_;
    std::string buffer_;
    bool first_ = true;
};

} // namespace meandiff::batch
