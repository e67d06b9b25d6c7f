#pragma once

#include "batch/encoding.h"
#include "batch/messages.h"

#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace meandiff::batch {

// The character set of the user's terminal: the locale's (LC_ALL, LC_CTYPE or LANG, the first one set)
// as the C library names it where the locale is installed, else as the locale's name gives it
// ("ja_JP.eucJP": eucJP). Empty where the texts go out as they are, in UTF-8: a UTF-8 locale, the C
// locale, or none named.
std::string CharsetFromEnvironment();

// A text in the given character set (empty: as it is); a character the set lacks becomes "?".
std::string InCharset(std::string_view utf8, const std::string& charset);

// Standard error as the user reads it: every message in the user's language and the terminal's
// character set, a line at a time, and the progress line, which a message clears before it is
// written. From any thread.
class UserOutput {
public:
    UserOutput(std::ostream& err, Language language, const std::string& charset);

    Language language() const { return language_; }
    // A line in the user's language.
    void line(const Message& message);
    // The progress line, drawn again in place.
    void progress(const std::string& utf8);
    // Clears the progress line, if shown.
    void clearProgress();

private:
    void write(std::string_view utf8);

    std::ostream& err_;
    const Language language_;
    std::optional<Converter> converter_;
    std::mutex mutex_;
    bool progressShown_ = false;
};

} // namespace meandiff::batch
