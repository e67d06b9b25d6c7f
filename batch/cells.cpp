#include "batch/cells.h"

#include "batch/columns.h"
#include "engine/texts/fullwidth.h"

#include <algorithm>

namespace meandiff::batch {

std::string_view NarrowedCell(std::string_view cell, std::string& storage) {
    if (std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return cell;
    storage = NarrowNumberText(cell);
    return storage;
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

RowChoices ReadChoices(const ChoiceCells& cells, const Defaults& defaults) {
    RowChoices c;
    const std::string known = ChoiceValue(cells.knownSd, defaults.knownSd);
    if (known != "0" && known != "1")
        refuseChoice("known_sd", "0 or 1", "0 か 1", known);
    c.knownSd = known == "1";
    const std::string level = ChoiceValue(cells.level, defaults.level);
    if (level != "0.05" && level != "0.01")
        refuseChoice("level", "0.05 or 0.01", "0.05 か 0.01", level);
    c.level = level == "0.05" ? "0.05" : "0.01";
    const std::string sidedCell = ChoiceValue(cells.sided, "");
    const std::string sided = sidedCell.empty() ? defaults.sided : sidedCell;
    if (sided != "1" && sided != "2")
        refuseChoice("sided", "1 or 2", "1 か 2", sided);
    c.twoSided = sided == "2";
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
