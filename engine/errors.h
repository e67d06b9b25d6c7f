#pragma once

#include <stdexcept>
#include <string>

// The program's errors travel as exceptions. Each carries the exact text the user sees
// (UTF-8); one place in the window turns it into a message box.
namespace meandiff {

// Base of every error the program raises itself; what() is the user-facing message.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number by the number-text rules.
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

const char* mathErrorText(MathErrorKind kind) noexcept;

// An error's message as the general error display shows it: with "." appended when its last
// character sorts after ".".
std::string withFinalPeriod(std::string message);

} // namespace meandiff
