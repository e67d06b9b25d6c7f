#pragma once

#include <string_view>

namespace meandiff {

// A mean or standard deviation as an input field stores it: StrToFloat, rounded once to double.
// Raises EConvertError for a text that is no number and EMathError (overflow) for one beyond the
// double range (1e400), so that a stored value always matches the text it came from.
double ReadRealField(std::string_view text);

} // namespace meandiff
