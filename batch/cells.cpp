/*
 * Turns the text of a table's cells into the values a row is run with: number text in ASCII form,
 * whole-number sizes, and the optional choices with their defaults. Narrowing comes before
 * trimming and matching, so full-width input follows the same rules as ASCII. The string views
 * handed back point into the cell, the fallback or the caller's storage, and hold only while those
 * live unchanged. ReadChoices checks one choice after another and throws RowError at the first it
 * cannot accept, while LooseSize only estimates and refuses nothing.
 */
#include "batch/cells.h"

#include "batch/columns.h"
#include "engine/texts/fullwidth.h"

#include <algorithm>
#include <array>

namespace meandiff::batch {

namespace {

// "9.000" as "9": decimal digits with an optional sign, then the decimal sign and zeros only, with
// spaces before and after.
std::optional<std::string> wholeNumber(std::string_view text, char decimal) {
    const std::size_t point = text.find(decimal);
    if (point == std::string_view::npos)
        return std::nullopt;
    std::size_t start = text.find_first_not_of(' ');
    // For ".0" start equals point, so no sign is skipped and the digits test below fails.
    if (start < point && (text[start] == '+' || text[start] == '-'))
        ++start;
    // Clamped because the search gives npos when the zeros reach the end of the text: for "9.000"
    // point is 1 and end is 5.
    const std::size_t end = std::min(text.find_first_not_of('0', point + 1), text.size());
    const bool digits = start < point && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                                                     text.begin() + static_cast<std::ptrdiff_t>(point),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    // "9." and "9.5" have no zero after the decimal sign, so end is point + 1; "9.05" stops at the
    // 5, which is no space. All three are turned down.
    if (!digits || end == point + 1 || text.find_first_not_of(' ', end) != std::string_view::npos)
        return std::nullopt;
    // The number's sign and the outer spaces are kept: " -9.0 " becomes " -9 ".
    return std::string(text.substr(0, point)).append(text.substr(end));
}

} // namespace

std::string_view NarrowedText(std::string_view cell, std::string& storage) {
    storage = NarrowNumberText(cell);
    // The blanks at either end as the window's blank, the space; a TAB stays what it is.
    const auto blank = [](std::size_t length, char first) { return first == '\t' ? 0 : length; };
    // start counts bytes and leading counts blanks, so they differ only where a blank takes
    // several bytes: one U+3000 gives start 3 and leading 1.
    std::size_t start = 0, leading = 0, n;
    while (start < storage.size() && (n = blank(BlankAt(storage, start), storage[start])) > 0) {
        start += n;
        ++leading;
    }
    std::size_t end = storage.size(), trailing = 0;
    // Stopping at start keeps a cell of nothing but blanks from being counted from both ends.
    while (end > start && (n = blank(BlankBefore(storage, end), storage[end - 1])) > 0) {
        end -= n;
        ++trailing;
    }
    // The new string is complete before it replaces storage, which it copies from.
    if (start != leading || storage.size() - end != trailing)
        storage = std::string(leading, ' ').append(storage, start, end - start).append(trailing, ' ');
    return storage;
}

std::string_view SizeCell(std::string_view cell, char decimal, std::string& storage) {
    cell = NarrowedCell(cell, storage);
    if (cell.find(decimal) == std::string_view::npos)
        return cell;
    // cell may be a view of storage, so the result is a string of its own before storage is
    // overwritten.
    if (std::optional<std::string> whole = wholeNumber(cell, decimal)) {
        storage = std::move(*whole);
        return storage;
    }
    return cell;
}

bool IsBlankRecord(const std::vector<std::string>& fields, CellCodec* codec) {
    // Most records hold a character that is no blank in ASCII, which settles it at once.
    for (const std::string& field : fields)
        for (const char c : field)
            if (c != ' ' && c != '\t' && static_cast<unsigned char>(c) < 0x80)
                return false;
    std::string storage;
    // Only spaces, TABs and bytes from 0x80 up get this far, and the wide blanks among them must
    // be told from other characters. A record without fields counts as blank.
    return std::all_of(fields.begin(), fields.end(), [&](const std::string& field) {
        return Trimmed(codec ? codec->utf8(field, storage) : std::string_view(field)).empty();
    });
}

std::string_view ChoiceValue(std::optional<std::string_view> cell, std::string_view fallback,
                             std::string& storage) {
    if (!cell)
        return fallback;
    // Trimming also takes off the TABs that narrowing leaves in place.
    const std::string_view value = TrimmedView(NarrowedCell(*cell, storage));
    return value.empty() ? fallback : value;
}

namespace {

// "known_sd must be 0 or 1, not 'yes'", the table's text, in both languages.
[[noreturn]] void refuseChoice(const char* column, const char* en, const char* ja, std::string_view value) {
    const std::string c(column), v(value);
    const Message refused{c + " must be " + en + ", not '" + v + "'",
                          c + " は " + ja + " です ('" + v + "' ではありません)"};
    // The error column gets the English text whatever the user's language; the message carries
    // both.
    throw RowError{refused.en, refused};
}

// word must be given in lower case, since only text is folded, and only its ASCII letters.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// A trimmed choice's whole number without the zeros of its fraction, as pandas writes it ("2.0").
std::string_view wholeChoice(std::string_view value, char decimal) {
    // "2.0" gives "2". "2.", ".0", "2.5" and "-2.0" come back whole, and the caller's comparison
    // then refuses them.
    const std::size_t point = value.find(decimal);
    if (point == std::string_view::npos || point == 0 || point + 1 == value.size() ||
        value.find_first_not_of('0', point + 1) != std::string_view::npos ||
        value.find_first_not_of("0123456789") != point)
        return value;
    return value.substr(0, point);
}

std::optional<Side> readAlternative(std::string_view value) {
    if (equalsIgnoringCase(value, "two-sided") || equalsIgnoringCase(value, "two.sided")) // as R writes it
        return Side::TwoSided;
    if (equalsIgnoringCase(value, "greater"))
        return Side::Greater;
    if (equalsIgnoringCase(value, "less"))
        return Side::Less;
    return std::nullopt;
}

} // namespace

std::optional<bool> KnownSdValue(std::string_view value, char decimal) {
    // With a decimal comma "1,0" reads as 1, but "1.0" holds no decimal sign then and is refused.
    const std::string_view number = value.size() == 1 ? value : wholeChoice(value, decimal);
    if (number == "0" || equalsIgnoringCase(value, "false"))
        return false;
    if (number == "1" || equalsIgnoringCase(value, "true"))
        return true;
    return std::nullopt;
}

RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults, char decimal) {
    RowChoices c;
    // Sharing one string would not do: the sided text is still needed for the disagreement message
    // after the alternative has been narrowed.
    std::array<std::string, 4> storage; // where a cell must be narrowed, one for each choice
    const std::string_view known = ChoiceValue(cells.knownSd, defaults.knownSd, storage[0]);
    const std::optional<bool> knownSd = KnownSdValue(known, decimal);
    if (!knownSd)
        refuseChoice("known_sd", "0 or 1", "0 か 1", known);
    c.knownSd = *knownSd;

    const std::string_view level = ChoiceValue(cells.level, defaults.level, storage[1]);
    // The form with a point is accepted under any decimal sign; with a comma, "0,05" matches too,
    // by its first character and the text from index 2. Lengths must agree, so "0.050" is refused.
    const auto isLevel = [&](std::string_view item) {
        return level == item ||
               (decimal != '.' && level.size() == item.size() && level.find(decimal) == 1 &&
                level.substr(0, 1) == item.substr(0, 1) && level.substr(2) == item.substr(2));
    };
    if (!isLevel("0.05") && !isLevel("0.01"))
        refuseChoice("level", "0.05 or 0.01", "0.05 か 0.01", level);
    // A literal rather than the view, so the level outlives the cell and storage.
    c.level = isLevel("0.05") ? "0.05" : "0.01";

    // The empty fallback tells a stated side from a default one, because only a stated side can
    // contradict the alternative below.
    const std::string_view sidedCell = ChoiceValue(cells.sided, "", storage[2]);
    const std::string_view sided = sidedCell.empty() ? std::string_view(defaults.sided) : sidedCell;
    const std::string_view sidedValue = sided.size() == 1 ? sided : wholeChoice(sided, decimal);
    if (sidedValue != "1" && sidedValue != "2")
        refuseChoice("sided", "1 or 2", "1 か 2", sided);
    c.twoSided = sidedValue == "2";

    const std::string_view alternative = ChoiceValue(cells.alternative, "", storage[3]);
    if (alternative.empty())
        return c;
    c.alternative = readAlternative(alternative);
    if (!c.alternative)
        refuseChoice("alternative", "two-sided, greater or less", "two-sided、greater、less のどれか",
                     alternative);
    // The side stated decides the window's test too, which looks toward the observed difference.
    const bool twoSided = *c.alternative == Side::TwoSided;
    // With sided 2 stated, "greater" is an error; with 2 merely the default, "greater" quietly
    // makes the test one-sided.
    if (!sidedCell.empty() && twoSided != c.twoSided) {
        const std::string s(sided), a(alternative);
        const Message disagree{"sided " + s + " and alternative '" + a +
                                   "' disagree: greater and less are one-sided (1), two-sided is 2",
                               "sided " + s + " と alternative '" + a +
                                   "' が合いません。greater と less は片側 (1)、two-sided は両側 (2) です"};
        throw RowError{disagree.en, disagree};
    }
    c.twoSided = twoSided;
    return c;
}

std::int64_t LooseSize(std::string_view cell) {
    std::string storage;
    cell = NarrowedCell(cell, storage);
    std::size_t i = cell.find_first_not_of(" +");
    if (i == std::string_view::npos)
        return 0;
    int base = 10;
    if (cell[i] == '$' || cell[i] == 'x' || cell[i] == 'X') {
        base = 16;
        ++i;
    } else if (cell.substr(i, 2) == "0x" || cell.substr(i, 2) == "0X") {
        base = 16;
        i += 2;
    }
    constexpr std::int64_t Saturated = std::int64_t{1} << 40; // past any 32-bit size, twice
    std::int64_t value = 0;
    // The test comes before each multiplication, so value is below 2^40 and even times 16 stays
    // far inside 64 bits. Reading ends at the first character that is no digit: "12.5" gives 12,
    // "$1F" gives 31 and "-5" gives 0.
    for (; i < cell.size() && value < Saturated; ++i) {
        const char c = cell[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = value * base + digit;
    }
    // The last digit may have carried value past the cap.
    return std::min(value, Saturated);
}

} // namespace meandiff::batch
