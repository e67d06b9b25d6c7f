#include "batch/encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>

namespace meandiff::batch {

const Message Utf16Text = {
    "the file is UTF-16 text (what Excel saves as \"Unicode Text\"); save it as \"CSV UTF-8\" or convert "
    "it: iconv -f UTF-16 -t UTF-8 FILE > FILE.csv",
    "このファイルは UTF-16 のテキスト (Excel の「Unicode テキスト」) です。「CSV UTF-8 (コンマ区切り)」"
    "として保存するか、変換してください: iconv -f UTF-16 -t UTF-8 FILE > FILE.csv"};

namespace {

constexpr std::size_t Chunk = 64 * 1024;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

const Message NotUtf8{
    "the text is not UTF-8; a table that Excel saved as plain \"CSV\" on Japanese Windows is Shift_JIS "
    "(CP932): read it with --encoding=cp932",
    "UTF-8 のテキストではありません。日本語版 Windows の Excel で「CSV (コンマ区切り)」として保存した表は "
    "Shift_JIS (CP932) です。--encoding=cp932 を付けて読んでください"};
const Message NotCp932{
    "the text is not CP932 (Shift_JIS); a table saved as \"CSV UTF-8\" is read without --encoding",
    "CP932 (Shift_JIS) のテキストではありません。「CSV UTF-8」で保存した表は --encoding を付けずに"
    "読んでください"};

} // namespace

std::size_t ValidUtf8Prefix(std::string_view text, bool& complete) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    complete = true;
    std::size_t i = 0;
    while (i < n) {
        // Tables are mostly ASCII: eight bytes at a time while none has its high bit set.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            i += 8;
        }
        if (i == n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (which excludes overlong
        // forms, the surrogates and code points past U+10FFFF).
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == n) {
                complete = false; // a valid start, cut off
                return i;
            }
            const unsigned char t = s[i + k];
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return i;
}

StreamSource::StreamSource(std::istream& in) : in_(in), buffer_(Chunk) {}

std::string_view StreamSource::next() {
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    return {buffer_.data(), static_cast<std::size_t>(in_.gcount())};
}

Converter::Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        const Message why = SystemError(errno);
        throw UsageError({std::string("cannot convert ") + from + " to " + to + ": " + why.en,
                          std::string(from) + " から " + to + " に変換できません: " + why.ja});
    }
}

Converter::~Converter() { iconv_close(cd_); }

bool Converter::convert(std::string_view& in, std::string& out, bool atEnd) {
    while (!in.empty()) {
        const std::size_t start = out.size();
        out.resize(start + 4 * in.size() + 16); // room enough: no character grows more than four times
        char* from = const_cast<char*>(in.data());
        std::size_t fromLeft = in.size();
        char* to = out.data() + start;
        std::size_t toLeft = out.size() - start;
        const std::size_t result = iconv(cd_, &from, &fromLeft, &to, &toLeft);
        const int error = errno;
        out.resize(static_cast<std::size_t>(to - out.data()));
        in.remove_prefix(in.size() - fromLeft);
        if (result != static_cast<std::size_t>(-1))
            continue;
        if (error == EILSEQ)
            return false;
        if (error == EINVAL)
            return !atEnd;
        if (error != E2BIG)
            return false;
    }
    return true;
}

InputText::InputText(std::istream& in, Encoding encoding) : in_(in), encoding_(encoding) {
    if (encoding_ == Encoding::Cp932)
        decoder_.emplace("UTF-8", "CP932");
}

bool InputText::fill() {
    if (end_)
        return false;
    const std::size_t had = raw_.size();
    raw_.resize(had + Chunk);
    in_.read(raw_.data() + had, static_cast<std::streamsize>(Chunk));
    raw_.resize(had + static_cast<std::size_t>(in_.gcount()));
    end_ = !in_;
    return raw_.size() > had;
}

void InputText::lookAtStart() {
    while (raw_.size() < 8 && fill()) {
    }
    const std::string_view start(raw_);
    if (startsWith(start, "PK\x03\x04"))
        throw UsageError(
            {"the file is a workbook (an Excel .xlsx or a LibreOffice .ods file), not a table in "
             "text; open it and save it as \"CSV UTF-8 (Comma delimited) (*.csv)\" (Excel: File > "
             "Save As; LibreOffice: Text CSV with the character set Unicode (UTF-8))",
             "このファイルはブック (Excel の .xlsx または LibreOffice の .ods) で、テキストの表では"
             "ありません。開いて「CSV UTF-8 (コンマ区切り) (*.csv)」として保存してください (Excel: "
             "[ファイル] > [名前を付けて保存]、LibreOffice: テキスト CSV、文字エンコード Unicode "
             "(UTF-8))"});
    if (startsWith(start, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw UsageError(
            {"the file is an Excel 97-2003 workbook (.xls), not a table in text; open it in Excel "
             "and save it with File > Save As as \"CSV UTF-8 (Comma delimited) (*.csv)\"",
             "このファイルは Excel 97-2003 ブック (.xls) で、テキストの表ではありません。Excel で"
             "開き、[ファイル] > [名前を付けて保存] で「CSV UTF-8 (コンマ区切り) (*.csv)」として"
             "保存してください"});
    if (startsWith(start, "\xFF\xFE") || startsWith(start, "\xFE\xFF"))
        throw UsageError(Utf16Text);
    if (startsWith(start, "\xEF\xBB\xBF")) {
        if (encoding_ == Encoding::Cp932)
            throw UsageError({"the file starts with a UTF-8 byte order mark, so it is UTF-8 text; read it "
                              "without --encoding=cp932",
                              "ファイルが UTF-8 のバイト順マークで始まっています。UTF-8 のテキストなので "
                              "--encoding=cp932 を付けずに読んでください"});
        rawPos_ = 3; // a byte order mark some spreadsheets write; the output gets one back
        byteOrderMark_ = true;
    }
}

std::string_view InputText::next() {
    if (!started_) {
        started_ = true;
        lookAtStart();
    }
    // The piece given out last has been read: its bytes go.
    raw_.erase(0, rawPos_);
    rawPos_ = 0;
    while (!problem_) {
        if (raw_.size() < Chunk)
            fill();
        std::string_view pending(raw_);
        if (pending.empty())
            return {};
        if (encoding_ == Encoding::Utf8) {
            bool complete = true;
            const std::size_t valid = ValidUtf8Prefix(pending, complete);
            if (valid > 0) {
                rawPos_ = valid;
                return pending.substr(0, valid);
            }
            if (complete || end_)
                problem_ = NotUtf8;
            else
                fill(); // a sequence cut off by the end of the piece read: its rest follows
        } else {
            text_.clear();
            const bool valid = decoder_->convert(pending, text_, end_);
            rawPos_ = raw_.size() - pending.size();
            // What converted goes out first, so that the reader has reached the problem's line.
            if (!text_.empty())
                return text_;
            if (!valid)
                problem_ = NotCp932;
            else
                fill(); // a character cut off by the end of the piece read: its rest follows
        }
    }
    return {};
}

} // namespace meandiff::batch
