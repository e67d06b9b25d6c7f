#include "engine/texts/fullwidth.h"

namespace meandiff {
namespace {

// The full-width block U+FF01..U+FF5E mirrors ASCII 0x21..0x7E at a fixed offset; in UTF-8 its
// characters are EF BC 81..EF BD 9E.
constexpr char32_t FullWidthOffset = 0xFF01 - 0x21;

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The ASCII character that the three UTF-8 bytes at p stand for, or 0.
char narrowed(const unsigned char* p) {
    if (p[0] == 0xE2 && p[1] == 0x88 && p[2] == 0x92) // U+2212 MINUS SIGN
        return '-';
    if (p[0] != 0xEF || (p[1] != 0xBC && p[1] != 0xBD) || (p[2] & 0xC0) != 0x80)
        return 0;
    const char32_t code = 0xF000 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
    if (code < 0xFF01 || code > 0xFF5E)
        return 0;
    const char ascii = static_cast<char>(code - FullWidthOffset);
    return isNumberChar(ascii) ? ascii : 0;
}

} // namespace

std::string NarrowNumberText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        if (i + 3 <= text.size()) {
            if (const char c = narrowed(bytes + i)) {
                out += c;
                i += 3;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

namespace {

// The text with its line breaks as spaces. Where it ends in blanks and line breaks, those go when
// they hold a line break, or in any case with dropEndingBlanks.
std::string withoutEndingBreaks(std::string_view text, bool dropEndingBlanks) {
    // The length of the line break at i, or 0.
    auto lineBreak = [&](std::size_t i) -> std::size_t {
        if (text.compare(i, 2, "\r\n") == 0)
            return 2;
        if (text[i] == '\r' || text[i] == '\n')
            return 1;
        if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0)
            return 3;
        return 0;
    };
    // The length of the blank at i (space, tab, full-width space), or 0.
    auto blank = [&](std::size_t i) -> std::size_t {
        if (text[i] == ' ' || text[i] == '\t')
            return 1;
        return text.compare(i, 3, "\u3000") == 0 ? 3 : 0;
    };
    std::string out;
    out.reserve(text.size());
    std::size_t kept = 0;     // out's length before the blanks and line breaks it ends with
    bool endsInBreak = false; // whether those hold a line break: then the text is a pasted cell's
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = lineBreak(i)) {
            out += ' ';
            i += n;
            endsInBreak = true;
            continue;
        }
        if (const std::size_t n = blank(i)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        out += text[i++];
        kept = out.size();
        endsInBreak = false;
    }
    if (endsInBreak || dropEndingBlanks)
        out.resize(kept);
    return out;
}

} // namespace

std::string EnteredNumberText(std::string_view text) {
    return NarrowNumberText(withoutEndingBreaks(text, true));
}

std::string FieldNumberText(std::string_view text) {
    return NarrowNumberText(withoutEndingBreaks(text, false));
}

} // namespace meandiff
