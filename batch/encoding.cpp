#include "batch/encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>

namespace meandiff::batch {
namespace {

constexpr std::size_t Chunk = 64 * 1024;
// How far past a problem the input is read to tell whether it is UTF-8 all through.
constexpr std::size_t MostLookedAt = 64 * 1024 * 1024;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The two ways out of text that is not what it was read as: the table saved as UTF-8, or its
// encoding named. Named in both hints so that neither sends the user back to the other.
const char* const WaysOutEn =
    "save the table as \"CSV UTF-8\" (Excel: File > Save As), or name the encoding it is in with "
    "--encoding: --encoding=cp932 for a plain \"CSV\" that Excel saved on Japanese Windows, "
    "--encoding=windows-1252 for one from Western Europe (iconv -l lists every name)";
const char* const WaysOutJa =
    "「CSV UTF-8」として保存するか (Excel: [ファイル] > [名前を付けて保存])、--encoding で文字コードを"
    "指定してください。日本語版 Windows の Excel で「CSV (コンマ区切り)」として保存した表は "
    "--encoding=cp932、西欧の表は --encoding=windows-1252 です (iconv -l ですべての名前が表示されます)";

// Whether an encoding can be read by cells: the bytes that separate, quote and end fields, and those
// of numbers, stand for themselves, and no other character's bytes include a separator, quote or line
// end. Checked on iconv's own tables, so that an encoding of any name is judged by what it is:
//  - the ASCII characters that the reader and the numbers use encode as themselves (not so in UTF-16,
//    UTF-32 or EBCDIC);
//  - no byte from 0x80 up followed by one of those the reader looks for decodes as one character (in
//    Johab a ';' may end a Hangul syllable);
//  - characters beyond ASCII encode in bytes from 0x40 up, with no escape or shift in between (not so
//    in the ISO-2022 family, HZ or UTF-7, whose state a cell cut out of the text would lose).
bool readsByCells(const std::string& name) {
    const std::string_view Structural = "\t\n\r\",;";
    const std::string ascii = std::string(Structural) + " .+-0123456789Ee$xX";
    Converter encoder(name.c_str(), "UTF-8");
    std::string_view in(ascii);
    std::string out;
    if (!encoder.convert(in, out, true) || out != ascii)
        return false;
    for (const char* sample : {"\u00E9", "\u03A9", "\u4F8B", "\u3001", "\u20AC", "\uD45C"}) {
        encoder.reset();
        std::string_view character(sample);
        std::string bytes;
        if (!encoder.convert(character, bytes, true))
            continue; // a character the encoding lacks
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x40; }))
            return false;
    }
    Converter decoder("UTF-8", name.c_str());
    for (const char structural : Structural)
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            decoder.reset();
            const char pair[2] = {static_cast<char>(lead), structural};
            std::string_view bytes(pair, 2);
            std::string text;
            decoder.convert(bytes, text, true);
            // The structural byte stood for itself only where it is still there, at the end, alone.
            if (bytes.empty() && (text.empty() || text.back() != structural))
                return false;
        }
    return true;
}

// The name as iconv knows it, for the spellings people use that it does not.
std::string iconvName(const std::string& given) {
    const std::string lowered = [&] {
        std::string s = given;
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }();
    if (lowered.size() == 7 && startsWith(lowered, "latin-") &&
        std::isdigit(static_cast<unsigned char>(lowered[6])))
        return "LATIN" + lowered.substr(6); // latin-1, as Python spells it
    return given;
}

} // namespace

Message Utf16Text(const std::string& variant) {
    const std::string option = variant == "UTF-16"     ? "utf-16"
                               : variant == "UTF-16LE" ? "utf-16le"
                                                       : "utf-16be";
    const std::string order = variant == "UTF-16LE"   ? " (little-endian)"
                              : variant == "UTF-16BE" ? " (big-endian)"
                                                      : "";
    return {"the file is UTF-16 text" + order +
                ", what Excel saves as \"Unicode Text\": save it as \"CSV UTF-8\", or read it with "
                "--encoding=" +
                option + " (and --format=tsv where TABs separate its fields, as in Excel's Unicode Text)",
            "このファイルは UTF-16 のテキスト" + order +
                " (Excel の「Unicode テキスト」) です。「CSV UTF-8 (コンマ区切り)」として保存するか、"
                "--encoding=" +
                option +
                " を付けて読んでください (Excel の Unicode テキストのように TAB で区切られていれば "
                "--format=tsv も付けます)"};
}

Encoding Encoding::Named(const std::string& given) {
    std::string lowered = given;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "utf-8" || lowered == "utf8")
        return Utf8;
    if (lowered == "cp932" || lowered == "shift_jis" || lowered == "sjis" || lowered == "windows-31j")
        return Cp932; // what Excel writes as Shift_JIS, with the NEC and IBM characters
    const std::string name = iconvName(given);
    for (const auto& [to, from] : {std::pair{"UTF-8", name.c_str()}, std::pair{name.c_str(), "UTF-8"}}) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw CommandLineError({"--encoding: iconv does not know the encoding '" + given +
                                        "' (iconv -l lists every name it knows)",
                                    "--encoding: iconv は文字コード '" + given +
                                        "' を知りません (iconv -l ですべての名前が表示されます)"});
        iconv_close(cd);
    }
    return Encoding(name, readsByCells(name) ? Way::ByCells : Way::Whole);
}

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
    position_ += static_cast<std::uint64_t>(in_.gcount());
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

void Converter::reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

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

InputText::InputText(std::istream& in, const Encoding& encoding) : in_(in), encoding_(encoding) {
    if (!encoding_.isUtf8())
        decoder_.emplace("UTF-8", encoding_.name().c_str());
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
    while (raw_.size() < 64 && fill()) {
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
    if (encoding_.whole())
        return; // UTF-16 and the like, named as such: their byte order marks are iconv's to read
    if (startsWith(start, "\xFF\xFE"))
        throw UsageError(Utf16Text("UTF-16LE"));
    if (startsWith(start, "\xFE\xFF"))
        throw UsageError(Utf16Text("UTF-16BE"));
    // UTF-16 without a byte order mark: a table starts with ASCII names, each with a NUL byte beside
    // it, after it in little-endian order and before it in big-endian. Text in any other encoding
    // holds no NUL at all.
    const std::size_t looked = start.size() & ~std::size_t{1};
    std::size_t nulAtEven = 0, nulAtOdd = 0;
    for (std::size_t i = 0; i < looked; ++i)
        (i % 2 == 0 ? nulAtEven : nulAtOdd) += start[i] == '\0';
    if (looked >= 4 && nulAtEven + nulAtOdd >= looked / 4 && (nulAtEven == 0 || nulAtOdd == 0))
        throw UsageError(Utf16Text(nulAtOdd > 0 ? "UTF-16LE" : "UTF-16BE"));
    if (startsWith(start, "\xEF\xBB\xBF")) {
        if (!encoding_.isUtf8())
            throw UsageError(
                {"the file starts with a UTF-8 byte order mark, so it is UTF-8 text; read it without "
                 "--encoding",
                 "ファイルが UTF-8 のバイト順マークで始まっています。UTF-8 のテキストなので --encoding を"
                 "付けずに読んでください"});
        rawPos_ = 3; // a byte order mark some spreadsheets write; the output gets one back
        byteOrderMark_ = true;
    }
}

// The hint for text that is not valid in its encoding, at the point where it stops being so. Text
// that was read under another name and is UTF-8 all through is told to be read as UTF-8; any other
// gets both ways out.
Message InputText::notInEncoding() {
    if (encoding_.isUtf8())
        return {std::string("the text is not UTF-8: ") + WaysOutEn,
                std::string("UTF-8 のテキストではありません。") + WaysOutJa};
    const std::string& name = encoding_.name();
    bool utf8 = utf8SoFar_;
    // The rest of the input, as far as it goes, from where its valid text stopped.
    std::string rest = utf8Tail_ + raw_.substr(rawPos_);
    std::size_t looked = 0;
    while (utf8) {
        bool complete = true;
        const std::size_t valid = ValidUtf8Prefix(rest, complete);
        if (valid < rest.size() && (complete || end_)) {
            utf8 = false;
            break;
        }
        rest.erase(0, valid);
        if (end_ || looked > MostLookedAt)
            break;
        raw_.clear();
        rawPos_ = 0;
        fill();
        looked += raw_.size();
        rest += raw_;
    }
    if (utf8)
        return {"the text is not " + name + " but UTF-8: read it without --encoding",
                name + " ではなく UTF-8 のテキストです。--encoding を付けずに読んでください"};
    return {"the text is not " + name + " (nor UTF-8): " + WaysOutEn,
            name + " のテキストではありません (UTF-8 でもありません)。" + WaysOutJa};
}

// Follows whether every byte given out is UTF-8, carrying a sequence cut off by a piece's end.
void InputText::trackUtf8(std::string_view bytes) {
    if (!utf8SoFar_)
        return;
    std::string joined;
    if (!utf8Tail_.empty()) {
        joined = utf8Tail_ + std::string(bytes);
        bytes = joined;
    }
    bool complete = true;
    const std::size_t valid = ValidUtf8Prefix(bytes, complete);
    if (valid == bytes.size())
        utf8Tail_.clear();
    else if (!complete)
        utf8Tail_ = std::string(bytes.substr(valid));
    else
        utf8SoFar_ = false;
}

std::string_view InputText::next() {
    if (!started_) {
        started_ = true;
        lookAtStart();
    }
    // The piece given out last has been read: its bytes go.
    passed_ += rawPos_;
    raw_.erase(0, rawPos_);
    rawPos_ = 0;
    while (!problem_) {
        if (raw_.size() < Chunk)
            fill();
        std::string_view pending(raw_);
        if (pending.empty())
            return {};
        if (encoding_.isUtf8()) {
            bool complete = true;
            const std::size_t valid = ValidUtf8Prefix(pending, complete);
            if (valid > 0) {
                rawPos_ = valid;
                return pending.substr(0, valid);
            }
            if (complete || end_)
                problem_ = notInEncoding();
            else
                fill(); // a sequence cut off by the end of the piece read: its rest follows
            continue;
        }
        text_.clear();
        std::string_view rest = pending;
        const bool valid = decoder_->convert(rest, text_, end_);
        const std::size_t consumed = pending.size() - rest.size();
        rawPos_ = consumed;
        if (consumed > 0) {
            trackUtf8(pending.substr(0, consumed));
            if (encoding_.byCells())
                return pending.substr(0, consumed); // checked; the cells read are converted one by one
            // A byte order mark that iconv kept, where the name gave the byte order, is no text; the
            // output gets one back.
            if (!wholeStarted_ && startsWith(text_, "\xEF\xBB\xBF")) {
                text_.erase(0, 3);
                byteOrderMark_ = true;
            }
            wholeStarted_ = true;
            if (!text_.empty())
                return text_;
            continue;
        }
        // What converted went out first, so that the reader has reached the problem's line.
        if (!valid)
            problem_ = notInEncoding();
        else
            fill(); // a character cut off by the end of the piece read: its rest follows
    }
    return {};
}

CellCodec::CellCodec(const Encoding& encoding) : encoding_(encoding) {
    if (encoding_.isUtf8())
        return;
    encoder_.emplace(encoding_.name().c_str(), "UTF-8");
    if (encoding_.byCells())
        decoder_.emplace("UTF-8", encoding_.name().c_str());
}

std::string_view CellCodec::decoded(std::string_view cell, std::string& storage) {
    storage.clear();
    std::string_view in = cell;
    decoder_->reset();
    if (!decoder_->convert(in, storage, true))
        return cell; // checked as the input was read: not reached
    return storage;
}

bool CellCodec::append(std::string_view text, std::string& out) {
    if (!encoder_ || IsAscii(text)) {
        out += text;
        return true;
    }
    std::string bytes;
    std::string_view in = text;
    encoder_->reset();
    if (!encoder_->convert(in, bytes, true))
        return false;
    // Text converted whole goes out in UTF-8, which the writer converts with the rest.
    out += encoding_.byCells() ? std::string_view(bytes) : text;
    return true;
}

} // namespace meandiff::batch
