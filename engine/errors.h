#pragma once

#include <stdexcept>
#include <string>

// The program's errors travel as exceptions. The arithmetic and the statistics raise kinds, never
// words: what a user reads of an error is chosen by the texts (ErrorText, engine/texts/errortexts.h),
// where what() is a programmer's name for it. Only the number texts, which are words themselves,
// raise an error whose what() is the user's message.
namespace meandiff {

// Base of every error the program raises itself.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number by the number-text rules; what() is the message the user reads.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The three floating-point conditions that end a calculation instead of yielding an
// infinity or a NaN. Underflow and inexact results are never errors.
enum class MathErrorKind { ZeroDivide, InvalidOp, Overflow };

class EMathError : public Exception {
public:
    explicit EMathError(MathErrorKind kind);
    MathErrorKind kind() const noexcept { return kind_; }

private:
    MathErrorKind kind_;
};

// A whole number that the 32-bit integer arithmetic of a run cannot hold (a sum of two
// huge sample sizes, or degrees of freedom past 2^31 - 1).
class EIntOverflow : public Exception {
public:
    EIntOverflow();
};

} // namespace meandiff
