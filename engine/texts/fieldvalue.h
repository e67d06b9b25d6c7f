#pragma once

#include "engine/errors.h"
#include "engine/texts/numberformat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace meandiff {

// A mean or standard deviation as an input field stores it: StrToFloat, rounded once to double.
// Raises EConvertError for a text that is no number and EMathError (overflow) for one beyond the
// double range (1e400), so that a stored value always matches the text it came from.
double ReadRealField(std::string_view text, const NumberFormat& format);

// What the check of an input field decided when the focus left it. An accepted entry is stored and
// stays on screen as typed; a refused one leaves the stored value as it was, and the field shows
// the error box's message, then gets that value back in its normal form.
struct FieldCheck {
    bool accepted = true;
    std::string message;                       // when refused: the error box's text
    std::string restored;                      // when refused: the text the field gets back
    ErrorKind refusal = ErrorKind::NotANumber; // when refused: why
};

// The check of a size field (StrToInt, written back with IntToStr) and of a mean or standard
// deviation field (ReadRealField, written back with FloatToStr), in the given format. Only the
// conversion's own errors are answered here; the field is written only on acceptance.
FieldCheck CheckSizeField(std::string_view text, std::int32_t& field);
FieldCheck CheckRealField(std::string_view text, double& field, const NumberFormat& format);

} // namespace meandiff
