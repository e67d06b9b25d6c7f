#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON (RFC 8259) as the bridge reads and writes it: the one form in which the page, its worker and
// the engine talk. Texts are UTF-8 and pass through byte for byte; a string may hold any character,
// NUL included, escaped.
namespace meandiff::web {

// A value read from a JSON text. A number keeps the text it was written with, so that it is read
// exactly by whoever asks for it as an integer or as a double.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // The whole text as one value, with nothing after it but blanks; nothing for anything else,
    // including nesting deeper than a request ever goes.
    static std::optional<JsonValue> parse(std::string_view text);

    Kind kind() const { return kind_; }
    // The string's bytes, or nothing when this is no string.
    const std::string* string() const { return kind_ == Kind::String ? &text_ : nullptr; }
    std::optional<bool> boolean() const;
    // A number without fraction or exponent that fits 32 bits.
    std::optional<std::int32_t> int32() const;
    // A number read to the nearest double; exact for a double that writeReal wrote.
    std::optional<double> real() const;
    // The member of that name of an object (the last, if it has several), or nothing.
    const JsonValue* member(std::string_view name) const;
    // An object's members in their order.
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<JsonValue>& values() const { return values_; }

private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool flag_ = false;
    std::string text_;               // a string's bytes, or a number as written
    std::vector<std::string> names_; // an object's member names
    std::vector<JsonValue> values_;  // an object's member values, or an array's items
};

// The string member of that name of an object; nothing where it has none, or it is no string.
const std::string* textOf(const JsonValue& object, std::string_view name);

// text as a JSON string: quotes, backslashes and control characters escaped, every other byte as it
// is, so UTF-8 stays UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// A JSON object written member by member.
class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value);
    JsonObject& optionalText(std::string_view name, const std::optional<std::string>& value);
    JsonObject& flag(std::string_view name, bool value);
    JsonObject& int32(std::string_view name, std::int32_t value);
    // A double to 18 significant digits, which every correctly rounding reader (JavaScript's, and
    // real() here, which reads through the 80-bit format) takes back to the same double; -0 keeps
    // its sign. A NaN or an infinity, which JSON cannot write, becomes null.
    JsonObject& real(std::string_view name, double value);
    // A value that is JSON already.
    JsonObject& json(std::string_view name, std::string_view value);
    std::string done() const;

private:
    void key(std::string_view name);
    std::string text_ = "{";
};

} // namespace meandiff::web
