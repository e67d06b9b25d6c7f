#include "batch/table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

namespace meandiff::batch {

namespace {

constexpr std::size_t WriteChunk = 64 * 1024;

// Starts field n empty, reusing the storage a field there had in an earlier record.
void openField(std::vector<std::string>& fields, std::size_t n) {
    if (n == fields.size())
        fields.emplace_back();
    else
        fields[n].clear();
}

} // namespace

TableReader::TableReader(std::istream& in, TableFormat format)
    : owned_(std::make_unique<StreamSource>(in)), source_(*owned_), separator_(format.separator) {
    ends_[static_cast<unsigned char>(separator_)] = ends_['\n'] = ends_['\r'] = true;
}

TableReader::TableReader(ByteSource& source, TableFormat format)
    : source_(source), separator_(format.separator) {
    ends_[static_cast<unsigned char>(separator_)] = ends_['\n'] = ends_['\r'] = true;
}

bool TableReader::refill() {
    piece_ = pull();
    pos_ = 0;
    return !piece_.empty();
}

bool TableReader::atByte(char c) {
    if (pos_ == piece_.size() && !refill())
        return false;
    return piece_[pos_] == c;
}

// Counts bytes towards the record's limit.
void TableReader::count(std::size_t& bytes, std::size_t more, long opened) const {
    bytes += more;
    if (bytes <= MaxRecordBytes)
        return;
    if (opened > 0)
        throw TableError(
            AtLine(opened, {"a quoted field opens here and is still open after 1 MiB; is its "
                            "closing quote missing?",
                            "ここで始まる引用符付きのフィールドが 1 MiB を過ぎても閉じていません。"
                            "閉じる引用符が抜けていませんか"}));
    throw TableError(AtLine(recordLine_, {"a record longer than 1 MiB; is this a table?",
                                          "1 MiB を超える長さのレコードです。表のファイルですか"}));
}

// The next piece of the input; empty at its end. Raises TableError where the input stopped being text.
std::string_view TableReader::pull() {
    const std::string_view piece = source_.next();
    if (piece.empty())
        if (const std::optional<Message>& problem = source_.problem())
            throw TableError(AtLine(line_, *problem));
    return piece;
}

// Whether n bytes are there from the reading position on, joining the rest of the piece with the
// next ones where it is shorter; false where the input ends first.
bool TableReader::ahead(std::size_t n) {
    while (piece_.size() - pos_ < n) {
        std::string joined(piece_.substr(pos_));
        const std::string_view more = pull();
        if (more.empty())
            return false;
        joined.append(more);
        carry_ = std::move(joined);
        piece_ = carry_;
        pos_ = 0;
    }
    return true;
}

// Whether the byte at offset from the reading position can follow a closing quote: a separator, a
// line end, or the end of the input.
bool TableReader::endsFieldAt(std::size_t offset) {
    if (!ahead(offset + 1))
        return true;
    const char c = piece_[pos_ + offset];
    return c == separator_ || c == '\n' || c == '\r';
}

// The rest of a quoted field, after its opening quote, up to and with its closing quote. A quote
// inside is doubled, as spreadsheets, pandas and Python write it, or comes after a backslash, as R's
// write.table writes it by default; a backslash and a quote are read as R reads them only where the
// doubled reading cannot be meant: where anything but a separator or a line end follows the quote
// (the doubled reading would close the field and go on outside it), or where the quote is doubled
// and closes the field (R's escaped quote at a field's end).
void TableReader::readQuoted(std::string& field, std::size_t& bytes, std::size_t index) {
    const long opened = line_;
    const auto escapedQuote = [&] {
        field.back() = '"';
        if (backslashed_.empty() || backslashed_.back() != index)
            backslashed_.push_back(index);
    };
    for (;;) {
        if (pos_ == piece_.size() && !refill())
            throw TableError(AtLine(opened, {"a quoted field opens here and never closes",
                                             "ここで始まる引用符付きのフィールドが閉じていません"}));
        const char* start = piece_.data() + pos_;
        const char* stop = piece_.data() + piece_.size();
        const char* at = start;
        while (at != stop && *at != '"' && *at != '\n' && *at != '\r')
            ++at;
        field.append(start, at);
        count(bytes, static_cast<std::size_t>(at - start), opened);
        pos_ += static_cast<std::size_t>(at - start);
        if (at == stop)
            continue;
        const char c = *at;
        ++pos_;
        if (c == '"') {
            const bool afterBackslash = !field.empty() && field.back() == '\\';
            if (!atByte('"')) {
                if (!afterBackslash || endsFieldAt(0))
                    return;
                escapedQuote(); // "a \"q\" b"
                continue;
            }
            ++pos_;
            if (afterBackslash && endsFieldAt(0)) {
                escapedQuote(); // "say \"hi\""
                return;
            }
            field += '"'; // a doubled quote stands for one
            count(bytes, 1, opened);
            continue;
        }
        // A line break inside the field is data; it still counts as a line of the file.
        field += c;
        count(bytes, 1, opened);
        if (c == '\r' && atByte('\n')) {
            ++pos_;
            field += '\n';
            count(bytes, 1, opened);
        }
        ++line_;
    }
}

bool TableReader::next(std::vector<std::string>& fields) {
    recordLine_ = line_;
    lineEnd_ = LineEnd::None;
    backslashed_.clear();
    std::size_t n = 0;
    openField(fields, n);
    std::size_t bytes = 0;
    bool atFieldStart = true;
    bool any = false;
    for (;;) {
        if (pos_ == piece_.size() && !refill()) {
            if (!any)
                return false;
            break;
        }
        any = true;
        if (atFieldStart && piece_[pos_] == '"') {
            ++pos_;
            readQuoted(fields[n], bytes, n);
            count(bytes, 1, 0); // the quotes count towards the limit; an empty quoted field is a field
            atFieldStart = false;
            continue;
        }
        atFieldStart = false;
        // An unquoted stretch, up to a separator or a line end.
        const char* start = piece_.data() + pos_;
        const char* stop = piece_.data() + piece_.size();
        const char* at = start;
        while (at != stop && !ends_[static_cast<unsigned char>(*at)])
            ++at;
        fields[n].append(start, at);
        count(bytes, static_cast<std::size_t>(at - start), 0);
        pos_ += static_cast<std::size_t>(at - start);
        if (at == stop)
            continue;
        ++pos_;
        if (*at == separator_) {
            openField(fields, ++n);
            atFieldStart = true;
            count(bytes, 1, 0);
            continue;
        }
        lineEnd_ = LineEnd::Lf;
        if (*at == '\r') {
            lineEnd_ = LineEnd::Cr;
            if (atByte('\n')) {
                ++pos_;
                lineEnd_ = LineEnd::CrLf;
            }
        }
        ++line_;
        break;
    }
    fields.resize(n + 1);
    return true;
}

void AppendField(std::string& out, std::string_view text, TableFormat format, bool first, Quoting quoting) {
    const char separator = format.separator;
    if (!first)
        out += separator;
    const bool plain = std::none_of(text.begin(), text.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        out += text;
        return;
    }
    // A quote before a separator or a line break would read as the field's end after a backslash:
    // such a field is written with its quotes doubled, which reads back the same.
    for (std::size_t at = text.find('"'); quoting == Quoting::Backslash && at != std::string_view::npos;
         at = text.find('"', at + 1))
        if (at + 1 < text.size() &&
            (text[at + 1] == separator || text[at + 1] == '\r' || text[at + 1] == '\n'))
            quoting = Quoting::Doubled;
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += quoting == Quoting::Backslash ? '\\' : '"';
        out += c;
    }
    out += '"';
}

TableWriter::TableWriter(std::ostream& out, TableFormat format, OutputStyle style)
    : out_(out), separator_(format.separator), style_(style) {
    if (style_.encoding.whole())
        encoder_.emplace(style_.encoding.name().c_str(), "UTF-8");
}

// What is still buffered goes out; a failure here has no one left to tell.
TableWriter::~TableWriter() {
    try {
        write();
    } catch (const WriteError&) {
    }
}

void TableWriter::field(std::string_view text) {
    AppendField(buffer_, text, {separator_}, first_);
    first_ = false;
}

void TableWriter::endRecord() {
    buffer_ += style_.lineEnd();
    first_ = true;
    if (buffer_.size() >= WriteChunk)
        write();
}

void TableWriter::records(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= WriteChunk)
        write();
}

// A stream that failed says why through errno where the system told it; otherwise it just refused.
void TableWriter::failIfRefused() const {
    if (out_)
        return;
    const int error = errno;
    throw WriteError(error != 0 ? SystemError(error)
                                : Message{"the output refused the data", "出力先がデータを受け付けません"});
}

void TableWriter::send(std::string_view bytes) {
    errno = 0;
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    failIfRefused();
}

// The buffer holds whole records, so it converts on its own.
void TableWriter::write() {
    if (buffer_.empty())
        return;
    if (!started_ && style_.byteOrderMark)
        buffer_.insert(0, "\xEF\xBB\xBF"); // U+FEFF, in the output's encoding
    started_ = true;
    std::string_view text(buffer_);
    if (encoder_) {
        encoded_.clear();
        if (!encoder_->convert(text, encoded_, true)) {
            // The first character that does not convert (the buffer is the program's own UTF-8).
            const std::string character(text.substr(0, Utf8SequenceLength(text.front())));
            buffer_.clear();
            throw WriteError({"the output holds \"" + character + "\", which " + style_.encoding.name() +
                                  " cannot hold; write the table as UTF-8 (without --encoding)",
                              "出力に " + style_.encoding.name() + " で表せない文字「" + character +
                                  "」があります。UTF-8 で書き出してください (--encoding なし)"});
        }
        text = encoded_;
    }
    send(text);
    buffer_.clear();
}

void TableWriter::flush() {
    write();
    errno = 0;
    out_.flush();
    failIfRefused();
}

} // namespace meandiff::batch
