#pragma once

#include <exception>
#include <optional>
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

// Every kind of error the engine raises, for a front end that words it in a language of its own
// (the batch's English, chosen in engine/texts/errortexts.h): the two conversion errors, the three
// floating-point conditions that end a calculation instead of yielding an infinity or a NaN (underflow and
// inexact results are never errors), and the run's 32-bit integer range.
enum class ErrorKind { NotANumber, NotAnInteger, ZeroDivide, InvalidOp, Overflow, IntOverflow };

// The floating-point conditions alone: the kinds an EMathError carries. They are a kind of their own
// so that the arithmetic can raise nothing else (a conversion or range kind there does not compile),
// and each has the value of the ErrorKind of the same name, so that the two never need a table.
enum class MathErrorKind {
    ZeroDivide = static_cast<int>(ErrorKind::ZeroDivide),
    InvalidOp = static_cast<int>(ErrorKind::InvalidOp),
    Overflow = static_cast<int>(ErrorKind::Overflow),
};

constexpr ErrorKind errorKind(MathErrorKind kind) noexcept { return static_cast<ErrorKind>(kind); }

// The kind's name as the code spells it ("ZeroDivide"): the what() of the errors that carry no words
// of their own, for a programmer; the words a user reads are the texts layer's.
const char* ErrorName(ErrorKind kind) noexcept;

// A text that is not a number, or not an integer, by the number-text rules; what() is the message
// the user reads.
class EConvertError : public Exception {
public:
    EConvertError(ErrorKind kind, const std::string& message) : Exception(message), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

// A floating-point condition that ended a calculation.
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

// The kind of an error the engine raised; nothing for any other error.
std::optional<ErrorKind> KindOf(const std::exception& error) noexcept;

} // namespace meandiff
