#include "engine/errors.h"

namespace meandiff {

const char* ErrorName(ErrorKind kind) noexcept {
    switch (kind) {
    case ErrorKind::NotANumber:
        return "not a number";
    case ErrorKind::NotAnInteger:
        return "not an integer";
    case ErrorKind::ZeroDivide:
        return "floating-point division by zero";
    case ErrorKind::InvalidOp:
        return "invalid floating-point operation";
    case ErrorKind::Overflow:
        return "floating-point overflow";
    case ErrorKind::IntOverflow:
        return "the degrees of freedom are beyond the range of 32-bit integers";
    }
    return "invalid floating-point operation";
}

EMathError::EMathError(MathErrorKind kind) : Exception(ErrorName(errorKind(kind))), kind_(kind) {}

EIntOverflow::EIntOverflow() : Exception(ErrorName(ErrorKind::IntOverflow)) {}

std::optional<ErrorKind> KindOf(const std::exception& error) noexcept {
    if (const auto* convert = dynamic_cast<const EConvertError*>(&error))
        return convert->kind();
    if (const auto* math = dynamic_cast<const EMathError*>(&error))
        return errorKind(math->kind());
    if (dynamic_cast<const EIntOverflow*>(&error))
        return ErrorKind::IntOverflow;
    return std::nullopt;
}

} // namespace meandiff
