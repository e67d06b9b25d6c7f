#pragma once

#include "batch/messages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// Whether a text is ASCII alone, as most cells are: eight bytes at a time.
inline bool IsAscii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, sizeof word);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// The length of the UTF-8 sequence that a byte starts, by that byte alone (1 for one that starts none).
inline std::size_t Utf8SequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The encoding of a table: UTF-8, the program's own, or any other that the C library's iconv knows
// (CP932, the Shift_JIS of Japanese Windows that Excel's plain "CSV" writes; Windows-1252; EUC-JP;
// UTF-16 ...). Any other is read in one of two ways:
//  - by cells, where every byte that separates fields, quotes them or ends a line stands for itself
//    and is never part of another character (CP932, EUC-JP, Windows-1252, Latin-1, GBK, Big5 ...):
//    the table's bytes are read as they are, checked to be valid, and only the cells that the run
//    reads and the header's names are converted to UTF-8. Every other cell comes back byte for byte,
//    also where a round trip through Unicode would change it (CP932's NEC and IBM duplicates), and
//    the texts the run writes are converted into the encoding.
//  - whole, otherwise (UTF-16, UTF-32, the stateful ISO-2022 family): the text is converted to UTF-8
//    on its way in and back on its way out.
class Encoding {
public:
    Encoding() = default; // UTF-8
    static const Encoding Utf8;
    static const Encoding Cp932;

    // The encoding of a name, as iconv knows it; the usual names of UTF-8 and of Excel's Shift_JIS
    // (cp932, shift_jis, sjis, windows-31j) are UTF-8 and CP932. Raises CommandLineError (the name
    // is --encoding's) for a name iconv does not know.
    static Encoding Named(const std::string& name);

    bool isUtf8() const { return way_ == Way::Utf8; }
    bool byCells() const { return way_ == Way::ByCells; }
    bool whole() const { return way_ == Way::Whole; }
    // The name iconv knows it by; "UTF-8" for UTF-8.
    const std::string& name() const { return name_; }

    friend bool operator==(const Encoding& a, const Encoding& b) { return a.name_ == b.name_; }

private:
    enum class Way { Utf8, ByCells, Whole };
    Encoding(std::string name, Way way) : name_(std::move(name)), way_(way) {}

    std::string name_ = "UTF-8";
    Way way_ = Way::Utf8;
};
inline const Encoding Encoding::Utf8{};
inline const Encoding Encoding::Cp932{"CP932", Encoding::Way::ByCells};

// Where the table reader takes its bytes from, a piece at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next piece; empty at the end of the input, or where the input stops being text, which
    // problem() then tells.
    virtual std::string_view next() = 0;
    // Why the input stopped being text, to be told after the line the reader has reached.
    virtual const std::optional<Message>& problem() const = 0;
    // The bytes of the input given out so far, up to the end of the last piece.
    virtual std::uint64_t position() const = 0;
};

// The bytes of a stream as they are.
class StreamSource : public ByteSource {
public:
    explicit StreamSource(std::istream& in);
    std::string_view next() override;
    const std::optional<Message>& problem() const override { return problem_; }
    std::uint64_t position() const override { return position_; }

private:
    std::istream& in_;
    std::vector<char> buffer_;
    std::uint64_t position_ = 0;
    std::optional<Message> problem_;
};

// Converts between two encodings with the C library's iconv. Raises UsageError where the C library
// lacks the conversion.
class Converter {
public:
    Converter(const char* to, const char* from);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts what it can of in to the end of out and removes it from in. Stops at a sequence that
    // is invalid, or incomplete at the end of in; returns false at an invalid one (or, with atEnd, an
    // incomplete one), with in starting at it.
    bool convert(std::string_view& in, std::string& out, bool atEnd);
    // Back to the initial state, for a conversion that starts afresh.
    void reset();

private:
    iconv_t cd_;
};

// The refusal of UTF-16 text, known by its byte order mark or, without one, by the NUL bytes of its
// start: variant names the byte order where it is known ("UTF-16LE", "UTF-16BE"), else "UTF-16".
Message Utf16Text(const std::string& variant = "UTF-16");

// A table's text in the bytes the table reader reads: the table's own where they are UTF-8 or its
// encoding is read by cells, UTF-8 converted from the stream otherwise. Looks at the start first: a
// UTF-8 byte order mark is left out and remembered; a workbook (.xlsx, .ods, .xls) or UTF-16 text
// not named as such is refused with a UsageError that says how to save it as a table. Text that is
// not valid in the encoding ends the input, with a problem that names both ways out: save the table
// as UTF-8, or name its encoding (or, where it is UTF-8 all through, read it without --encoding).
class InputText : public ByteSource {
public:
    InputText(std::istream& in, const Encoding& encoding);
    std::string_view next() override;
    const std::optional<Message>& problem() const override { return problem_; }
    std::uint64_t position() const override { return passed_ + rawPos_; }

    bool hadByteOrderMark() const { return byteOrderMark_; }

private:
    bool fill(); // appends raw bytes from the stream; false at its end
    void lookAtStart();
    void trackUtf8(std::string_view bytes);
    Message notInEncoding();

    std::istream& in_;
    Encoding encoding_;
    std::optional<Converter> decoder_;
    std::string raw_;          // bytes read and not yet given out
    std::size_t rawPos_ = 0;   // where they start in raw_
    std::uint64_t passed_ = 0; // bytes of the stream given out before raw_
    bool end_ = false;         // the stream is at its end
    std::string text_;         // the piece last given out, where it had to be made
    bool byteOrderMark_ = false;
    bool started_ = false;
    bool utf8SoFar_ = true; // every byte given out so far is valid UTF-8
    std::string utf8Tail_;  // the start of a UTF-8 sequence that the last piece cut off
    bool wholeStarted_ = false;
    std::optional<Message> problem_;
};

// Converts between a table's own bytes and UTF-8, for the cells that the run reads and the texts it
// writes. Not for use on two threads at once.
class CellCodec {
public:
    explicit CellCodec(const Encoding& encoding);

    // A cell's text in UTF-8: the cell itself where it is already (UTF-8, text converted whole, ASCII),
    // else converted into storage.
    std::string_view utf8(std::string_view cell, std::string& storage) {
        return !decoder_ || IsAscii(cell) ? cell : decoded(cell, storage);
    }
    // Appends a UTF-8 text as the table's bytes are written; false, appending nothing, where the
    // encoding cannot hold it.
    bool append(std::string_view text, std::string& out);

private:
    std::string_view decoded(std::string_view cell, std::string& storage);

    Encoding encoding_;
    std::optional<Converter> decoder_, encoder_;
};

// The length of the longest start of text that is whole, valid UTF-8 sequences; sets complete to
// false where what follows it is only the valid start of a sequence cut off by the end of text.
std::size_t ValidUtf8Prefix(std::string_view text, bool& complete);

} // namespace meandiff::batch
