#include "engine/texts/fieldvalue.h"

#include "engine/errors.h"
#include "engine/stats/fparith.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/numtext.h"

namespace meandiff {

double ReadRealField(std::string_view text, const NumberFormat& format) {
    return fp::toDouble(StrToFloat(text, format));
}

FieldCheck CheckSizeField(std::string_view text, std::int32_t& field) {
    try {
        field = StrToInt(text);
        return {};
    } catch (const EConvertError& e) {
        return {false, e.what(), IntToStr(field), e.kind()};
    }
}

// A number that reads but lies beyond the double range (1e400) is refused too, with the overflow
// message, so that the field and the record never disagree.
FieldCheck CheckRealField(std::string_view text, double& field, const NumberFormat& format) {
    try {
        field = ReadRealField(text, format);
        return {};
    } catch (const Exception& e) { // a text that does not read, or a number beyond the doubles
        return {false, ErrorText(e), FloatToStr(field, format), KindOf(e).value_or(ErrorKind::NotANumber)};
    }
}

} // namespace meandiff
