#include "engine/texts/errortexts.h"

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

std::string NotAFloatText(std::string_view text) {
    return "'" + std::string(text) + "' は浮動小数点数ではありません";
}

std::string NotAnIntegerText(std::string_view text) {
    return "'" + std::string(text) + "' は整数ではありません";
}

std::string ErrorText(const std::exception& error) {
    if (const auto* math = dynamic_cast<const EMathError*>(&error))
        return mathErrorText(math->kind());
    if (dynamic_cast<const EIntOverflow*>(&error))
        return IntOverflowText;
    return error.what();
}

const char* EnglishErrorText(ErrorKind kind) noexcept {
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

std::string EnglishRefusalText(ErrorKind kind, std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    // A mean or SD that reads as a number beyond the doubles: the window's message names no text.
    if (kind == ErrorKind::Overflow)
        return quoted + " is beyond the range of numbers (" + EnglishErrorText(kind) + ")";
    return quoted + " is " + EnglishErrorText(kind);
}

std::string withFinalPeriod(std::string message) {
    // In UTF-8 every byte of a character beyond ASCII is above ".", as is the character itself, so
    // the last byte decides for the last character.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace meandiff
