#pragma once

#include "engine/errors.h"

#include <exception>
#include <string>
#include <string_view>

// The words a user reads of an error, chosen here for every error of the program.
namespace meandiff {

// The message of each floating-point condition that ends a run.
const char* mathErrorText(MathErrorKind kind) noexcept;

// The message of the run's 32-bit integer range.
inline constexpr const char* IntOverflowText = "自由度が整数の範囲を超えています";

// The error box's text for a run refused because a sample has fewer than one value.
inline constexpr const char* GuardMessage = "標本数が少なすぎます。";

// The messages of a text that is no real number and of one that is no 32-bit integer, quoting the
// whole text as it was given.
std::string NotAFloatText(std::string_view text);
std::string NotAnIntegerText(std::string_view text);

// The message of a copy to the clipboard that the system did not take.
inline constexpr const char* ClipboardErrorText = "クリップボードを開くことができません";

// What the user reads of an error: the message of its kind for the arithmetic's errors, and for
// any other error (a number text's, the clipboard's) the message it carries.
std::string ErrorText(const std::exception& error);

// An error's message as the general error display shows it: with "." appended when its last
// character sorts after ".".
std::string withFinalPeriod(std::string message);

// ErrorText as the general error display shows it.
inline std::string GeneralErrorText(const std::exception& error) { return withFinalPeriod(ErrorText(error)); }

// The languages a user reads errors in: the window's Japanese, and English, which the batch speaks
// to a user whose locale is not Japanese.
enum class Language { English, Japanese };

// The English words of the engine's errors, by kind, for a front end that tells them in English.
// A field check's refusal of the text as the field read it ("'9.5' is not an integer"); an overflow
// there is a number beyond the doubles ("'1e400' is beyond the range of numbers (floating-point
// overflow)").
std::string EnglishRefusalText(ErrorKind kind, std::string_view text);
// An error that stopped a run ("floating-point division by zero").
const char* EnglishErrorText(ErrorKind kind) noexcept;
// A run refused because a sample has fewer than one value.
inline constexpr const char* EnglishGuardText = "the sample size is too small (below 1)";

} // namespace meandiff
