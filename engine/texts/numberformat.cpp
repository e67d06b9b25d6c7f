/*
 * Cuts a separator text down to its first UTF-8 character, held inside the returned format.
 */
#include "engine/texts/numberformat.h"

namespace meandiff {

NumberFormat NumberFormat::WithSeparator(std::string_view separator) {
    NumberFormat format;
    if (separator.empty())
        return format;
    std::size_t length = 1;
    // Continuation bytes (10xxxxxx) belong to the first character: "٫" (D9 AB) gives length 2,
    // ",x" stops at 1.
    while (length < separator.size() && length < format.separator_.size() &&
           (static_cast<unsigned char>(separator[length]) & 0xC0) == 0x80)
        ++length;
    for (std::size_t i = 0; i < length; ++i)
        format.separator_[i] = separator[i];
    format.size_ = static_cast<std::uint8_t>(length);
    return format;
}

} // namespace meandiff
