/*
 * Finds which field of a header holds each known column, and supplies the splitting, trimming and
 * unquoting that this and the reading of cells rest on. ColumnMap compares trimmed, lower-cased
 * names and records positions. When a required column is missing it hands the header to
 * refuseHeader, which tries other separators to give precise advice before it falls back to naming
 * the missing columns. The blank helpers work on UTF-8 bytes and return lengths, so callers step
 * over a whole character at a time.
 */
#include "batch/columns.h"

#include "batch/encoding.h"

#include <algorithm>

namespace meandiff::batch {
namespace {

// A header without the required columns is often a table of another kind: say which, and what to do.
[[noreturn]] void refuseHeader(const std::vector<std::string>& header, TableFormat format,
                               const std::string& missing, bool noneFound) {
    // UTF-16 puts a zero byte beside each ASCII character, so a NUL in a name points to that
    // encoding. It is tested first because such names would match no column at any separator.
    bool nul = false;
    for (const std::string& name : header)
        nul = nul || name.find('\0') != std::string::npos;
    if (nul)
        throw UsageError(Utf16Text());
    // A header that, split at another separator, names the required columns; its names may be quoted,
    // as spreadsheets and R quote them ("id";"n1";...), which its reader took for one field.
    std::string joined;
    // Puts the separators back between the fields, so that the line can be split again elsewhere.
    for (std::size_t i = 0; i < header.size(); ++i)
        joined += (i == 0 ? "" : std::string(1, format.separator)) + header[i];
    // A separator counts only if splitting there yields the required columns; a title that merely
    // contains a comma is not taken for a CSV header.
    auto separatedBy = [&](char separator) {
        if (separator == format.separator || joined.find(separator) == std::string::npos)
            return false;
        std::vector<std::string> names = Split(joined, separator);
        for (std::string& name : names)
            name = Unquoted(name);
        return NamesRequiredColumns(names);
    };
    if (separatedBy('\t'))
        throw UsageError(
            {"the header is separated by TABs: this is a TSV table; read it with --format=tsv",
             "見出しが TAB で区切られています。TSV の表なので --format=tsv を付けて読んでください"});
    if (separatedBy(',') && format == TableFormat::Tsv)
        throw UsageError(
            {"the header is separated by commas: this is a CSV table; read it with --format=csv",
             "見出しがコンマで区切られています。CSV の表なので --format=csv を付けて読んでください"});
    // Reached with commas when the format is not TSV, for example a CSV table read with another
    // separator.
    if (separatedBy(','))
        throw UsageError({"the header is separated by commas; read it with --separator=,",
                          "見出しがコンマで区切られています。--separator=, を付けて読んでください"});
    if (separatedBy(';'))
        throw UsageError(
            {"the header is separated by semicolons, as spreadsheets write CSV where the decimal sign is a "
             "comma (and R's write.csv2): read it with --separator=';', and with --decimal=, where its "
             "numbers are written as 12,5",
             "見出しがセミコロンで区切られています (小数点がコンマの地域で表計算ソフトや R の write.csv2 が"
             "書く CSV です)。--separator=';' を付けて読んでください。数が 12,5 のように書かれていれば "
             "--decimal=, も付けます"});
    // noneFound lets readColumns look for the real header on the lines below.
    throw MissingColumns({"missing column(s): " + missing, "列がありません: " + missing}, noneFound);
}

} // namespace

bool NamesRequiredColumns(const std::vector<std::string>& names) {
    int found = 0;
    // The required columns come first in ColumnNames, and an unknown name gives ColumnCount, which
    // is not below the limit.
    for (const std::string& name : names)
        found += KnownColumn(name) < RequiredColumns;
    return found == RequiredColumns;
}

std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    // Empty parts are kept: "a,,b," gives four, and an empty text gives one. Quotes have no
    // meaning here. For the last part at is npos, and substr cuts the oversized length to what is
    // left.
    for (std::size_t start = 0;;) {
        const std::size_t at = s.find(separator, start);
        parts.emplace_back(s.substr(start, at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

namespace {

// The blanks beyond ASCII, in UTF-8: U+00A0, U+2007, U+202F and U+3000.
constexpr std::string_view WideBlanks[] = {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF", "\xE3\x80\x80"};

} // namespace

std::size_t BlankAt(std::string_view s, std::size_t pos) {
    // Zero at the end of the text lets callers loop without a bounds check of their own.
    if (pos >= s.size())
        return 0;
    const char c = s[pos];
    if (c == ' ' || c == '\t')
        return 1;
    // No UTF-8 character of several bytes starts below 0xC2, so other ASCII and continuation bytes
    // are settled here.
    if (static_cast<unsigned char>(c) < 0xC2)
        return 0;
    for (std::string_view blank : WideBlanks)
        if (s.substr(pos, blank.size()) == blank)
            return blank.size();
    return 0;
}

std::size_t BlankBefore(std::string_view s, std::size_t end) {
    if (end == 0 || end > s.size())
        return 0;
    const char c = s[end - 1];
    if (c == ' ' || c == '\t')
        return 1;
    // The last byte of a wide blank is a continuation byte, 0x80 or above.
    if (static_cast<unsigned char>(c) < 0x80)
        return 0;
    // The size test comes first, as the unsigned subtraction would wrap around near the start of
    // the text.
    for (std::string_view blank : WideBlanks)
        if (end >= blank.size() && s.substr(end - blank.size(), blank.size()) == blank)
            return blank.size();
    return 0;
}

std::string_view TrimmedView(std::string_view s) {
    const auto plain = [](char c) { return c != ' ' && c != '\t' && static_cast<unsigned char>(c) < 0x80; };
    if (s.empty() || (plain(s.front()) && plain(s.back())))
        return s; // most texts: nothing to trim
    std::size_t start = 0, end = s.size(), n;
    while ((n = BlankAt(s, start)) > 0)
        start += n;
    // For a text of blanks alone start is already at the end, and the result is an empty view.
    while (end > start && (n = BlankBefore(s, end)) > 0)
        end -= n;
    return s.substr(start, end - start);
}

std::string Unquoted(std::string_view s) {
    std::string text = Trimmed(s);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text;
    std::string inner;
    // The bound leaves out the closing quote. For "a""b" in its quotes, the first inner quote is
    // added and the second skipped, which gives a"b.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        if (text[i] == '"' && text[i + 1] == '"')
            ++i; // a doubled quote stands for one
    }
    return inner;
}

std::string Lowered(std::string s) {
    // Bytes of 0x80 and above pass unchanged, so UTF-8 names stay intact and no locale plays a
    // part.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

int KnownColumn(std::string_view name) {
    // Only the given name is lowered, so an entry of ColumnNames with a capital would never match.
    const std::string key = Lowered(Trimmed(name));
    for (int c = 0; c < ColumnCount; ++c)
        if (key == ColumnNames[static_cast<std::size_t>(c)])
            return c;
    return ColumnCount;
}

ColumnMap::ColumnMap(const std::vector<std::string>& header, TableFormat format,
                     const ColumnNamesGiven& given) {
    // The name each known column is read from.
    std::array<std::string, ColumnCount> names, shown;
    // names holds what is compared with the header, shown what a message prints.
    for (std::size_t c = 0; c < ColumnCount; ++c)
        names[c] = shown[c] = ColumnNames[c];
    // A given name replaces the usual one: with "Size A" given for n1, the header is searched for
    // "size a", a missing column is reported as "Size A (n1)", and a field named n1 no longer
    // stands for that column.
    for (const auto& [c, name] : given) {
        shown[static_cast<std::size_t>(c)] =
            Trimmed(name) + " (" + ColumnNames[static_cast<std::size_t>(c)] + ")";
        names[static_cast<std::size_t>(c)] = Lowered(Trimmed(name));
    }

    // -1 marks a column the table lacks; for an optional one it simply stays.
    at_.fill(-1);
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string key = Lowered(Trimmed(header[i]));
        const auto c = static_cast<std::size_t>(std::find(names.begin(), names.end(), key) - names.begin());
        if (c == names.size())
            continue; // any other column is the user's own and goes through unchanged
        // Only known columns must be unique; the user's own may repeat.
        if (at_[c] >= 0)
            throw UsageError({"column '" + Trimmed(header[i]) + "' appears twice",
                              "列 '" + Trimmed(header[i]) + "' が 2 回あります"});
        at_[c] = static_cast<int>(i);
    }
    std::string missing;
    int found = RequiredColumns;
    for (std::size_t c = 0; c < RequiredColumns; ++c) {
        if (at_[c] >= 0)
            continue;
        missing += (missing.empty() ? "" : ", ") + shown[c];
        --found;
    }
    // refuseHeader does not return, so a finished map has a position for each required column.
    if (!missing.empty())
        refuseHeader(header, format, missing, found == 0);
}

} // namespace meandiff::batch
