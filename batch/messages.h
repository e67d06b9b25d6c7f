#pragma once

#include "engine/texts/errortexts.h"

#include <stdexcept>
#include <string>

namespace meandiff::batch {

// The language of --help, of every message on standard error and of the table's error column.
using meandiff::Language;

// The user's language as the C library would choose it: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty; Japanese when it names "ja", English otherwise.
Language LanguageFromEnvironment();

// A message in both languages; the one place that shows it picks the user's.
struct Message {
    std::string en;
    std::string ja;

    const std::string& in(Language language) const { return language == Language::Japanese ? ja : en; }
};

// Base of the run's own errors; what() is the English text.
class BatchError : public std::runtime_error {
public:
    explicit BatchError(const Message& message) : std::runtime_error(message.en), message_(message) {}
    const std::string& text(Language language) const { return message_.in(language); }

private:
    Message message_;
};

// A command line, file or header the run cannot use: the run stops before its first row.
class UsageError : public BatchError {
public:
    using BatchError::BatchError;
};

// An option or its value that the run cannot use: the one kind of error after which the usage is
// worth a look.
class CommandLineError : public UsageError {
public:
    using UsageError::UsageError;
};

// An output the run may not write (a folder, the table being read, a file the user may not write):
// its message names the output itself.
class OutputRefused : public UsageError {
public:
    using UsageError::UsageError;
};

// A table that cannot be read on: its message names the line.
class TableError : public BatchError {
public:
    using BatchError::BatchError;
};

// An output that cannot be written: a full disk, a closed pipe, a folder that takes no file.
class WriteError : public BatchError {
public:
    using BatchError::BatchError;
};

// What the system says of an error number, in both languages: Japanese where the C library has the
// user's Japanese texts installed, else the English text.
Message SystemError(int errorNumber);

// "line N: " in both languages, before a message about that line of the table.
Message AtLine(long line, const Message& message);

} // namespace meandiff::batch
