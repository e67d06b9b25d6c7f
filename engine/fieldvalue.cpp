/*
 * Reads field text into a double by way of extended precision.
 */
#include "engine/fieldvalue.h"

#include "engine/fparith.h"
#include "engine/numtext.h"

namespace meandiff {

// A fraction in text must use the current DecimalSeparator().
double ReadRealField(std::string_view text) { return fp::toDouble(StrToFloat(text)); }

} // namespace meandiff
