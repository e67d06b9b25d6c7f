/*
 * Chooses the message language from the environment and builds the English and Japanese texts for
 * system errors and line-numbered messages.
 */
#include "batch/messages.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace meandiff::batch {

Language LanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides: LC_ALL=C gives English even with LANG=ja_JP.UTF-8,
        // while an empty LC_ALL is passed over.
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0 ? Language::Japanese : Language::English;
    }
    return Language::English;
}

Message SystemError(int errorNumber) {
    Message m{std::strerror(errorNumber), {}};
    // The user's own locale, when it is installed, has the C library's Japanese texts.
    m.ja = m.en;
    if (locale_t user = newlocale(LC_MESSAGES_MASK, "", locale_t(nullptr))) {
        m.ja = strerror_l(errorNumber, user);
        // Freed only after m.ja holds the text, since strerror_l's pointer may not outlive the
        // locale.
        freelocale(user);
    }
    return m;
}

Message AtLine(long line, const Message& message) {
    const std::string n = std::to_string(line);
    return {"line " + n + ": " + message.en, n + " 行目: " + message.ja};
}

} // namespace meandiff::batch
