#include "engine/errors.h"

namespace meandiff {

const char* mathErrorText(MathErrorKind kind) noexcept {
    switch (kind) {
    case MathErrorKind::ZeroDivide:
        return "0 による浮動小数点数除算";
    case MathErrorKind::InvalidOp:
        return "不正な浮動小数点数演算命令";
    case MathErrorKind::Overflow:
        return "浮動小数点数のオーバーフロー";
    }
    return "不正な浮動小数点数演算命令";
}

EMathError::EMathError(MathErrorKind kind) : Exception(mathErrorText(kind)), kind_(kind) {}

EIntOverflow::EIntOverflow() : Exception("自由度が整数の範囲を超えています") {}

} // namespace meandiff
