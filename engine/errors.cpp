#include "engine/errors.h"

namespace meandiff {
namespace {

const char* mathErrorName(MathErrorKind kind) noexcept {
    switch (kind) {
    case MathErrorKind::ZeroDivide:
        return "floating-point division by zero";
    case MathErrorKind::InvalidOp:
        return "invalid floating-point operation";
    case MathErrorKind::Overflow:
        return "floating-point overflow";
    }
    return "invalid floating-point operation";
}

} // namespace

EMathError::EMathError(MathErrorKind kind) : Exception(mathErrorName(kind)), kind_(kind) {}

EIntOverflow::EIntOverflow() : Exception("degrees of freedom beyond the 32-bit integer range") {}

} // namespace meandiff
