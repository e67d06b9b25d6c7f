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
