#include "batch/cells.h"

#include "batch/columns.h"
#include "engine/texts/fullwidth.h"

#include <algorithm>

namespace meandiff::batch {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "9.000" as "9": decimal digits with an optional sign, then the decimal sign and zeros only, with
// spaces before and after.
std::optional<std::string> wholeNumber(std::string_view text, char decimal) {
    const std::size_t point = text.find(decimal);
    if (point == std::string_view::npos)
        return std::nullopt;
    std::size_t start = text.find_first_not_of(' ');
    if (start < point && (text[start] == '+' || text[start] == '-'))
        ++start;
    const std::size_t end = std::min(text.find_first_not_of('0', point + 1), text.size());
    const bool digits = start < point && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                                                     text.begin() + static_cast<std::ptrdiff_t>(point),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || end == point + 1 || text.find_first_not_of(' ', end) != std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(0, point)).append(text.substr(end));
}

} // namespace

std::string_view NarrowedCell(std::string_view cell, std::string& storage) {
    if (isAscii(cell))
        return cell;
    storage = NarrowNumberText(cell);
    // The blanks at either end as the window's blank, the space; a TAB stays what it is.
    const auto blank = [](std::size_t length, char first) { return first == '\t' ? 0 : length; };
    std::size_t start = 0, leading = 0, n;
    while (start < storage.size() && (n = blank(BlankAt(storage, start), storage[start])) > 0) {
        start += n;
        ++leading;
    }
    std::size_t end = storage.size(), trailing = 0;
    while (end > start && (n = blank(BlankBefore(storage, end), storage[end - 1])) > 0) {
        end -= n;
        ++trailing;
    }
    if (start != leading || storage.size() - end != trailing)
        storage = std::string(leading, ' ').append(storage, start, end - start).append(trailing, ' ');
    return storage;
}

std::string_view SizeCell(std::string_view cell, char decimal, std::string& storage) {
    cell = NarrowedCell(cell, storage);
    if (cell.find(decimal) == std::string_view::npos)
        return cell;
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
    return std::all_of(fields.begin(), fields.end(), [&](const std::string& field) {
        return Trimmed(codec ? codec->utf8(field, storage) : std::string_view(field)).empty();
    });
}

std::string ChoiceValue(std::optional<std::string_view> cell, const std::string& fallback) {
    if (!cell)
        return fallback;
    std::string storage;
    std::string value = Trimmed(NarrowedCell(*cell, storage));
    return value.empty() ? fallback : value;
}

namespace {

// "known_sd must be 0 or 1, not 'yes'", the table's text, in both languages.
[[noreturn]] void refuseChoice(const char* column, const char* en, const char* ja, const std::string& value) {
    const std::string c(column);
    const Message refused{c + " must be " + en + ", not '" + value + "'",
                          c + " は " + ja + " です ('" + value + "' ではありません)"};
    throw RowError{refused.en, refused};
}

std::optional<Side> readAlternative(const std::string& value) {
    const std::string v = Lowered(value);
    if (v == "two-sided" || v == "two.sided") // as R writes it
        return Side::TwoSided;
    if (v == "greater")
        return Side::Greater;
    if (v == "less")
        return Side::Less;
    return std::nullopt;
}

} // namespace

std::optional<bool> KnownSdValue(const std::string& value, char decimal) {
    const std::string word = Lowered(value);
    if (word == "true")
        return true;
    if (word == "false")
        return false;
    const std::string number = wholeNumber(value, decimal).value_or(value);
    if (number == "0" || number == "1")
        return number == "1";
    return std::nullopt;
}

RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults, char decimal) {
    RowChoices c;
    // Whole numbers as pandas writes them where their column holds a missing value, and its booleans.
    const auto whole = [decimal](const std::string& value) {
        std::optional<std::string> w = wholeNumber(value, decimal);
        return w ? *w : value;
    };
    const std::string known = ChoiceValue(cells.knownSd, defaults.knownSd);
    const std::optional<bool> knownSd = KnownSdValue(known, decimal);
    if (!knownSd)
        refuseChoice("known_sd", "0 or 1", "0 か 1", known);
    c.knownSd = *knownSd;
    const std::string level = ChoiceValue(cells.level, defaults.level);
    std::string levelValue = level;
    std::replace(levelValue.begin(), levelValue.end(), decimal, '.');
    if (levelValue != "0.05" && levelValue != "0.01")
        refuseChoice("level", "0.05 or 0.01", "0.05 か 0.01", level);
    c.level = levelValue == "0.05" ? "0.05" : "0.01";
    const std::string sidedCell = ChoiceValue(cells.sided, "");
    const std::string sided = sidedCell.empty() ? defaults.sided : sidedCell;
    const std::string sidedValue = whole(sided);
    if (sidedValue != "1" && sidedValue != "2")
        refuseChoice("sided", "1 or 2", "1 か 2", sided);
    c.twoSided = sidedValue == "2";
    const std::string alternative = ChoiceValue(cells.alternative, "");
    if (alternative.empty())
        return c;
    c.alternative = readAlternative(alternative);
    if (!c.alternative)
        refuseChoice("alternative", "two-sided, greater or less", "two-sided、greater、less のどれか",
                     alternative);
    // The side stated decides the window's test too, which looks toward the observed difference.
    const bool twoSided = *c.alternative == Side::TwoSided;
    if (!sidedCell.empty() && twoSided != c.twoSided) {
        const Message disagree{"sided " + sided + " and alternative '" + alternative +
                                   "' disagree: greater and less are one-sided (1), two-sided is 2",
                               "sided " + sided + " と alternative '" + alternative +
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
    return std::min(value, Saturated);
}

} // namespace meandiff::batch
