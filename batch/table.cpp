#include "batch/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

namespace meandiff::batch {

namespace {

constexpr std::size_t ReadChunk = 64 * 1024;
constexpr std::size_t WriteChunk = 64 * 1024;

// Starts field n empty, reusing the storage a field there had in an earlier record.
void openField(std::vector<std::string>& fields, std::size_t n) {
    if (n == fields.size())
        fields.emplace_back();
    else
        fields[n].clear();
}

std::string lineText(long line) { return "line " + std::to_string(line); }

} // namespace

TableReader::TableReader(std::istream& in, TableFormat format)
    : in_(in), separator_(format == TableFormat::Csv ? ',' : '\t'), buffer_(ReadChunk) {}

bool TableReader::refill() {
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    pos_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ != 0;
}

int TableReader::get() {
    if (pos_ == end_ && !refill())
        return EOF;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

int TableReader::peek() {
    if (pos_ == end_ && !refill())
        return EOF;
    return static_cast<unsigned char>(buffer_[pos_]);
}

bool TableReader::next(std::vector<std::string>& fields) {
    recordLine_ = line_;
    std::size_t n = 0;
    openField(fields, n);
    std::size_t bytes = 0;
    bool atFieldStart = true;
    auto append = [&](int c) {
        if (++bytes > MaxRecordBytes)
            throw TableError(lineText(recordLine_) + ": a record longer than 1 MiB; is this a table?");
        fields[n] += static_cast<char>(c);
    };

    for (;;) {
        int c = get();
        if (c == EOF) {
            if (bytes == 0 && n == 0)
                return false;
            break;
        }
        if (atFieldStart && c == '"') {
            const long opened = line_;
            for (;;) {
                c = get();
                if (c == EOF)
                    throw TableError(lineText(opened) + ": a quoted field opens here and never closes");
                if (c == '"') {
                    if (peek() != '"')
                        break;
                    get();
                } else if (c == '\n') {
                    ++line_;
                }
                if (bytes >= MaxRecordBytes)
                    throw TableError(lineText(opened) +
                                     ": a quoted field opens here and is still open after 1 MiB; is its "
                                     "closing quote missing?");
                append(c);
            }
            ++bytes; // the quotes count towards the limit; an empty quoted field is a field
            atFieldStart = false;
            continue;
        }
        atFieldStart = false;
        if (c == separator_) {
            openField(fields, ++n);
            atFieldStart = true;
            ++bytes;
        } else if (c == '\n') {
            ++line_;
            break;
        } else if (c == '\r' && peek() == '\n') {
            get();
            ++line_;
            break;
        } else {
            append(c);
        }
    }
    fields.resize(n + 1);
    return true;
}

void AppendField(std::string& out, std::string_view text, TableFormat format, bool first) {
    const char separator = format == TableFormat::Csv ? ',' : '\t';
    if (!first)
        out += separator;
    const bool plain = std::none_of(text.begin(), text.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

TableWriter::TableWriter(std::ostream& out, TableFormat format) : out_(out), format_(format) {}

// What is still buffered goes out; a failure here has no one left to tell.
TableWriter::~TableWriter() {
    try {
        write();
    } catch (const WriteError&) {
    }
}

void TableWriter::field(std::string_view text) {
    AppendField(buffer_, text, format_, first_);
    first_ = false;
}

void TableWriter::endRecord() {
    buffer_ += '\n';
    first_ = true;
    if (buffer_.size() >= WriteChunk)
        write();
}

void TableWriter::record(std::string_view first, std::string_view rest) {
    buffer_ += first;
    buffer_ += rest;
    endRecord();
}

void TableWriter::write() {
    if (buffer_.empty())
        return;
    errno = 0;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    if (!out_)
        throw WriteError(errno != 0 ? std::strerror(errno) : "the output refused the data");
}

void TableWriter::flush() {
    write();
    errno = 0;
    out_.flush();
    if (!out_)
        throw WriteError(errno != 0 ? std::strerror(errno) : "the output refused the data");
}

} // namespace meandiff::batch
