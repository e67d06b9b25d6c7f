#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meandiff::batch {

// A cell as the window's fields read it: full-width digits, signs, point and exponent letters as
// their ASCII forms. Most cells are ASCII and come back as they stand; the others are narrowed into
// storage.
std::string_view NarrowedCell(std::string_view cell, std::string& storage);

// The value of an optional choice (known_sd, level, sided): its cell trimmed and narrowed, or
// fallback where the column is absent (no cell) or its cell empty.
std::string ChoiceValue(std::optional<std::string_view> cell, const std::string& fallback);

// The size a cell holds as far as its first digits tell (decimal, or hexadecimal after "$", "x" or
// "0x", as the window reads sizes), saturating, 0 where it holds none: a quick look that only chooses
// where a block of rows ends. The window's rule reads the number itself.
std::int64_t LooseSize(std::string_view cell);

} // namespace meandiff::batch
