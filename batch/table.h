#pragma once

#include "batch/encoding.h"
#include "batch/messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// How a table separates its fields: CSV with commas, or with semicolons as spreadsheets write CSV
// where the decimal sign is a comma; TSV with TABs. Quoting is the same for all.
struct TableFormat {
    char separator = ',';

    static const TableFormat Csv;
    static const TableFormat Tsv;
    friend bool operator==(TableFormat, TableFormat) = default;
};
inline constexpr TableFormat TableFormat::Csv{','};
inline constexpr TableFormat TableFormat::Tsv{'\t'};

// How a record ended: a line feed, CR LF (Windows), a CR alone (the old Mac OS), or the end of
// the input.
enum class LineEnd { None, Lf, CrLf, Cr };

// How a quoted field writes a quote inside it: doubled, as spreadsheets, pandas and Python's csv
// module write it, or after a backslash, as R's write.table writes it by default.
enum class Quoting { Doubled, Backslash };

// Reads one record at a time, fields separated by the format's separator. Outside quotes a CR,
// a LF and CR LF each end a record, as pandas and R read them. Quoting is the one pandas and
// Python's csv module write and read: a field that starts with a quote is quoted, may hold
// separators, quotes doubled and line breaks, and ends at its closing quote; a quote anywhere else
// is an ordinary character. A quote after a backslash inside a quoted field is one quote, as R
// reads it, wherever the doubled reading cannot be meant (see readQuoted). A record may hold at most
// MaxRecordBytes, so memory stays bounded whatever the input.
class TableReader {
public:
    static constexpr std::size_t MaxRecordBytes = std::size_t{1} << 20;

    // The bytes of a stream, as they are.
    TableReader(std::istream& in, TableFormat format);
    // The text of a source, which outlives the reader.
    TableReader(ByteSource& source, TableFormat format);

    // Fills fields (reusing its storage) with the next record; false at the end of the input.
    // Raises TableError for a quoted field that never closes, a record past the limit, or input
    // that stops being text.
    bool next(std::vector<std::string>& fields);

    // The line on which the last record began (the first line is 1).
    long line() const { return recordLine_; }
    // How the last record ended.
    LineEnd lineEnd() const { return lineEnd_; }
    // The fields of the last record that wrote their quotes after a backslash (Quoting::Backslash), in
    // order; most records have none.
    const std::vector<std::size_t>& backslashed() const { return backslashed_; }
    // How far the reader has come, in bytes of the input as the source counts them.
    std::uint64_t position() const { return source_.position() - (piece_.size() - pos_); }

private:
    std::string_view pull();
    bool refill();
    bool atByte(char c); // whether the next byte is c; false at the end of the input
    bool ahead(std::size_t n);
    bool endsFieldAt(std::size_t offset);
    void readQuoted(std::string& field, std::size_t& bytes, std::size_t index);
    void count(std::size_t& bytes, std::size_t more, long opened) const;

    std::unique_ptr<StreamSource> owned_;
    ByteSource& source_;
    char separator_;
    std::array<bool, 256> ends_{}; // the bytes that end an unquoted stretch of a field
    std::string_view piece_;
    std::string carry_; // where a look ahead joined the end of a piece with the next
    std::size_t pos_ = 0;
    std::vector<std::size_t> backslashed_;
    long line_ = 1;
    long recordLine_ = 0;
    LineEnd lineEnd_ = LineEnd::None;
};

// Appends one field to out, after a separator unless it is the record's first: quoted where it must
// be (a separator, a quote, CR or LF), so that the reader gives back exactly the field written, its
// quotes doubled or, for a field that came so, after a backslash. (The one text that reads back
// otherwise holds a backslash and a quote before a separator or line break: read as R's escaped quote
// at a field's end.)
void AppendField(std::string& out, std::string_view text, TableFormat format, bool first,
                 Quoting quoting = Quoting::Doubled);

// How a table is written: its encoding, a byte order mark first (UTF-8's, or one in an encoding
// converted whole, such as UTF-16LE), and the line end.
struct OutputStyle {
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    bool crlf = false;

    const char* lineEnd() const { return crlf ? "\r\n" : "\n"; }
};

// Writes one record at a time, fields as AppendField writes them. Records collect in a buffer that
// goes to the stream in large pieces: as they are, in UTF-8 or in the bytes of an encoding read by
// cells, or converted, for an encoding converted whole. A failed write raises WriteError, and so does
// a character the encoding lacks.
class TableWriter {
public:
    TableWriter(std::ostream& out, TableFormat format, OutputStyle style = {});
    ~TableWriter();

    void field(std::string_view text);
    void endRecord();
    // Whole records, fields as AppendField makes them, each with its line end.
    void records(std::string_view text);
    // Writes what the buffer holds and flushes the stream.
    void flush();

private:
    void write();
    void send(std::string_view bytes);
    void failIfRefused() const; // throws WriteError after a failed write or flush

    std::ostream& out_;
    char separator_;
    OutputStyle style_;
    std::optional<Converter> encoder_;
    std::string buffer_;
    std::string encoded_;
    bool first_ = true;
    bool started_ = false;
};

} // namespace meandiff::batch
