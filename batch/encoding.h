#pragma once

#include "batch/messages.h"

#include <cstddef>
#include <iconv.h>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meandiff::batch {

// The encodings of a table: UTF-8, or CP932, the Shift_JIS of Japanese Windows that Excel's plain
// "CSV" writes. Inside the program every text is UTF-8.
enum class Encoding { Utf8, Cp932 };

// Where the table reader takes its bytes from, a piece at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next piece; empty at the end of the input, or where the input stops being text, which
    // problem() then tells.
    virtual std::string_view next() = 0;
    // Why the input stopped being text, to be told after the line the reader has reached.
    virtual const std::optional<Message>& problem() const = 0;
};

// The bytes of a stream as they are.
class StreamSource : public ByteSource {
public:
    explicit StreamSource(std::istream& in);
    std::string_view next() override;
    const std::optional<Message>& problem() const override { return problem_; }

private:
    std::istream& in_;
    std::vector<char> buffer_;
    std::optional<Message> problem_;
};

// Converts between an encoding and UTF-8 with the C library's iconv. Raises std::runtime_error
// where the C library lacks the conversion.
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

private:
    iconv_t cd_;
};

// The refusal of UTF-16 text, known by its byte order mark or, without one, by the NUL bytes of its
// header.
extern const Message Utf16Text;

// A table's text as UTF-8, from a stream in the given encoding. Looks at the start first: a UTF-8
// byte order mark is left out and remembered; a workbook (.xlsx, .ods, .xls) or UTF-16 text is
// refused with a UsageError that says how to save it as a table. Text that is not valid in the
// encoding ends the input, with a problem that suggests what to do.
class InputText : public ByteSource {
public:
    InputText(std::istream& in, Encoding encoding);
    std::string_view next() override;
    const std::optional<Message>& problem() const override { return problem_; }

    bool hadByteOrderMark() const { return byteOrderMark_; }

private:
    bool fill(); // appends raw bytes from the stream; false at its end
    void lookAtStart();

    std::istream& in_;
    Encoding encoding_;
    std::optional<Converter> decoder_;
    std::string raw_;        // bytes read and not yet given out
    std::size_t rawPos_ = 0; // where they start in raw_
    bool end_ = false;       // the stream is at its end
    std::string text_;       // the piece last given out, where it had to be made
    bool byteOrderMark_ = false;
    bool started_ = false;
    std::optional<Message> problem_;
};

// The length of the longest start of text that is whole, valid UTF-8 sequences; sets complete to
// false where what follows it is only the valid start of a sequence cut off by the end of text.
std::size_t ValidUtf8Prefix(std::string_view text, bool& complete);

} // namespace meandiff::batch
