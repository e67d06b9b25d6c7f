#include "batch/useroutput.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <ostream>

namespace meandiff::batch {
namespace {

// Lower case without "-" and "_", to compare charset names as iconv does.
std::string bare(std::string_view name) {
    std::string s;
    for (const char c : name)
        if (c != '-' && c != '_')
            s += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// A UTF-8 text converted, with "?" for each character the set lacks.
std::string lossy(Converter& converter, std::string_view utf8) {
    std::string out;
    converter.reset();
    while (!converter.convert(utf8, out, true)) {
        out += '?';
        utf8.remove_prefix(std::min(utf8.size(), Utf8SequenceLength(utf8.front())));
    }
    return out;
}

} // namespace

std::string CharsetFromEnvironment() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name)
        return {};
    std::string charset;
    if (locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr))) {
        charset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    } else {
        // Not installed: the name says it ("ja_JP.eucJP@euro").
        const std::string_view n(name);
        const std::size_t dot = n.find('.');
        if (dot != std::string_view::npos)
            charset = n.substr(dot + 1, n.find('@', dot) - dot - 1);
    }
    const std::string b = bare(charset);
    if (b.empty() || b == "utf8" || b == "ansix3.41968" || b == "ascii" || b == "usascii")
        return {};
    return charset;
}

std::string InCharset(std::string_view utf8, const std::string& charset) {
    if (charset.empty())
        return std::string(utf8);
    try {
        Converter converter(charset.c_str(), "UTF-8");
        return lossy(converter, utf8);
    } catch (const UsageError&) {
        return std::string(utf8); // a set iconv does not know: as it is
    }
}

UserOutput::UserOutput(std::ostream& err, Language language, const std::string& charset)
    : err_(err), language_(language) {
    if (!charset.empty()) {
        try {
            converter_.emplace(charset.c_str(), "UTF-8");
        } catch (const UsageError&) {
            // A set iconv does not know: the texts go out as they are.
        }
    }
}

void UserOutput::write(std::string_view utf8) {
    if (converter_)
        err_ << lossy(*converter_, utf8);
    else
        err_ << utf8;
}

void UserOutput::line(const Message& message) {
    const std::lock_guard lock(mutex_);
    if (progressShown_)
        err_ << "\r\033[K";
    progressShown_ = false;
    write(message.in(language_));
    err_ << '\n' << std::flush;
}

void UserOutput::progress(const std::string& utf8) {
    const std::lock_guard lock(mutex_);
    // Erasing to the end of the line leaves nothing of a longer line before it.
    err_ << '\r';
    write(utf8);
    err_ << "\033[K" << std::flush;
    progressShown_ = true;
}

void UserOutput::clearProgress() {
    const std::lock_guard lock(mutex_);
    if (progressShown_)
        err_ << "\r\033[K" << std::flush;
    progressShown_ = false;
}

} // namespace meandiff::batch
