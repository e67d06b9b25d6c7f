/*
 * Names error kinds for what(), and recovers the kind of a caught exception from its dynamic type,
 * never from its text.
 */
#include "engine/errors.h"

namespace meandiff {

const char* ErrorName(ErrorKind kind) noexcept {
    switch (kind) {
    case ErrorKind::NotANumber:
        return "NotANumber";
    case ErrorKind::NotAnInteger:
        return "NotAnInteger";
    case ErrorKind::ZeroDivide:
        return "ZeroDivide";
    case ErrorKind::InvalidOp:
        return "InvalidOp";
    case ErrorKind::Overflow:
        return "Overflow";
    case ErrorKind::IntOverflow:
        return "IntOverflow";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "InvalidOp";
}

// The base is built before kind_, so the name must come from the parameter.
EMathError::EMathError(MathErrorKind kind) : Exception(ErrorName(errorKind(kind))), kind_(kind) {}

EIntOverflow::EIntOverflow() : Exception(ErrorName(ErrorKind::IntOverflow)) {}

std::optional<ErrorKind> KindOf(const std::exception& error) noexcept {
    // Pointer casts give null on a mismatch instead of throwing, as noexcept requires.
    if (const auto* convert = dynamic_cast<const EConvertError*>(&error))
        return convert->kind();
    if (const auto* math = dynamic_cast<const EMathError*>(&error))
        return errorKind(math->kind());
    if (dynamic_cast<const EIntOverflow*>(&error))
        return ErrorKind::IntOverflow;
    return std::nullopt;
}

} // namespace meandiff
