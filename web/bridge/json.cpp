/*
 * Reads JSON text into a tree of JsonValue and writes JSON objects as text. JsonValue::parse runs
 * a JsonReader, whose methods share one position in the text and each move it past what they
 * accept; a false from any of them ends the whole reading, and the half-built tree is dropped.
 * Numbers stay as text in the tree until int32 or real converts them. JsonObject works the other
 * way: each member is appended to one growing string, and done() closes a copy of it.
 */
#include "web/bridge/json.h"

#include "engine/errors.h"
#include "engine/ext80/decimal.h"
#include "engine/ext80/ext.h"
#include "engine/stats/fparith.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/numtext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace meandiff::web {

// Reads one JSON text by recursive descent. Every failure leaves ok false and stops the reading.
class JsonReader {
public:
    // Keeps only a view, so the text has to outlive the reader; parse uses the reader up within
    // one expression.
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> whole() {
        JsonValue value;
        if (!read(value, 0))
            return std::nullopt;
        blanks();
        // Anything left over is refused, which also catches what a value's own reader stops short
        // of, such as the 12 in 012.
        if (at_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    // A request is an object of texts, flags, numbers and at most one object within: this is far
    // deeper than any, and keeps a hostile text from exhausting the stack.
    static constexpr int MaxDepth = 16;

    // Expects v to be freshly made: the cases for false and null rely on its default flag and
    // kind. The kind is set before the value is known to be good, which does no harm because a
    // failure discards v.
    bool read(JsonValue& v, int depth) {
        // The outermost value has depth 0, so values down to depth 16 are read and one at depth 17
        // is refused.
        if (depth > MaxDepth)
            return false;
        blanks();
        if (at_ == text_.size())
            return false;
        switch (text_[at_]) {
        case '{':
            return object(v, depth);
        case '[':
            return array(v, depth);
        case '"':
            v.kind_ = JsonValue::Kind::String;
            return string(v.text_);
        case 't':
            v.kind_ = JsonValue::Kind::Bool;
            v.flag_ = true;
            return word("true");
        case 'f':
            v.kind_ = JsonValue::Kind::Bool;
            return word("false");
        case 'n':
            return word("null");
        // Every other character is tried as a number, and number() refuses it unless it is a minus
        // sign or a digit.
        default:
            v.kind_ = JsonValue::Kind::Number;
            return number(v.text_);
        }
    }

    bool object(JsonValue& v, int depth) {
        v.kind_ = JsonValue::Kind::Object;
        // read has already seen the opening brace, so it is stepped over without a test.
        ++at_;
        blanks();
        if (take('}'))
            return true;
        // A comma leads back to the name, so a trailing comma fails: in {"a":1,} string() finds a
        // brace where it needs a quote.
        do {
            blanks();
            std::string name;
            if (!string(name))
                return false;
            blanks();
            if (!take(':'))
                return false;
            JsonValue member;
            if (!read(member, depth + 1))
                return false;
            // Both lists grow together and only after the member is complete, so that one index
            // serves for both. Repeated names are all kept.
            v.names_.push_back(std::move(name));
            v.values_.push_back(std::move(member));
            blanks();
        } while (take(','));
        return take('}');
    }

    bool array(JsonValue& v, int depth) {
        v.kind_ = JsonValue::Kind::Array;
        ++at_;
        blanks();
        if (take(']'))
            return true;
        // As in object(), a comma demands another item: in [1,] the closing bracket is tried as a
        // number and refused.
        do {
            JsonValue item;
            if (!read(item, depth + 1))
                return false;
            v.values_.push_back(std::move(item));
            blanks();
        } while (take(','));
        return take(']');
    }

    // Appends to out without clearing it, so callers pass an empty string. It requires the opening
    // quote itself, which is how object() refuses a name without quotes.
    bool string(std::string& out) {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // The cast matters where char is signed: the bytes of UTF-8 characters beyond ASCII
            // would be negative there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte has nothing to escape.
            if (at_ == text_.size())
                return false;
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!escapedCharacter(out))
                    return false;
                break;
            default:
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // After "\u": one UTF-16 unit, or a surrogate pair as two escapes, written as UTF-8. A
    // surrogate without its partner becomes U+FFFD, as the browser's own UTF-8 encoder writes it.
    bool escapedCharacter(std::string& out) {
        std::uint32_t unit = 0;
        if (!hex4(unit))
            return false;
        std::uint32_t code = unit;
        if (unit >= 0xD800 && unit < 0xDC00) {
            std::uint32_t low = 0;
            // The test below may step over a whole second escape before it finds that it is no low
            // surrogate, so the position is kept to return to.
            const std::size_t mark = at_;
            if (take('\\') && take('u') && hex4(low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
                at_ = mark; // the next escape, if any, stands for itself
                code = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            // A low surrogate that comes first has no partner before it, since a proper pair is
            // consumed whole above.
            code = 0xFFFD;
        }
        appendUtf8(out, code);
        return true;
    }

    // unit has to be 0 on entry, because the digits are shifted into it: 00e9 gives 0xE9.
    bool hex4(std::uint32_t& unit) {
        // The position never exceeds the size, so this difference cannot wrap.
        if (text_.size() - at_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            unit = unit << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // Takes code points up to 0x10FFFF, the most a surrogate pair can give; lone surrogates have
    // been replaced before this. Each following byte carries six bits: 0xE9 becomes 0xC3 0xA9.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        const auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
        if (code < 0x80) {
            byte(code);
        } else if (code < 0x800) {
            byte(0xC0 | code >> 6);
            byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            byte(0xE0 | code >> 12);
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        } else {
            byte(0xF0 | code >> 18);
            byte(0x80 | (code >> 12 & 0x3F));
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool number(std::string& out) {
        const std::size_t start = at_;
        take('-');
        // After a leading 0 no further digit is taken, so 012 stops after the 0 and the caller
        // fails on what follows.
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        // A point or an exponent letter, once taken, needs at least one digit after it: 1. and 1e
        // are refused.
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > start;
    }

    // Near the end substr gives a shorter piece, which then compares unequal, so a cut-off word
    // such as tru is refused.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w)
            return false;
        at_ += w.size();
        return true;
    }

    // Moves on only when the character matches, so it serves both for required characters and for
    // optional ones such as a sign.
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text) { return JsonReader(text).whole(); }

// An empty result means the value is no flag; false comes back as a filled optional.
std::optional<bool> JsonValue::boolean() const {
    if (kind_ != Kind::Bool)
        return std::nullopt;
    return flag_;
}

std::optional<std::int32_t> JsonValue::int32() const {
    if (kind_ != Kind::Number)
        return std::nullopt;
    std::int32_t value = 0;
    const char* end = text_.data() + text_.size();
    // from_chars stops at a point or an exponent, so 3.0 leaves stop before the end and gives
    // nothing; 2147483648 gives a range error.
    const auto [stop, error] = std::from_chars(text_.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Through the engine's own exact reading into the 80-bit format, then one rounding to double. The
// two roundings give the nearest double whenever the text is a double's first 17 or more significant
// digits: it then lies at most nine tenths of the way from that double to the midpoint next to it,
// and the tenth left over is some two hundred times what the 80-bit rounding can move it.
std::optional<double> JsonValue::real() const {
    if (kind_ != Kind::Number)
        return std::nullopt;
    // The text is read with ProgramFormat whatever separator the user has, because JSON writes a
    // point. An exception from the engine becomes an empty result, which callers handle like a
    // missing number.
    try {
        return fp::toDouble(StrToFloat(text_, ProgramFormat));
    } catch (const Exception&) { // beyond the doubles
        return std::nullopt;
    }
}

const JsonValue* JsonValue::member(std::string_view name) const {
    // Counts down so that the last of several equal names is found first. The test comes before
    // the decrement, so i runs from size - 1 to 0, and an empty list is never entered. Values that
    // are no objects have no names and give null.
    for (std::size_t i = names_.size(); i-- > 0;)
        if (names_[i] == name)
            return &values_[i];
    return nullptr;
}

// The pointer leads into the object and is good only as long as that object lives unchanged.
const std::string* textOf(const JsonValue& object, std::string_view name) {
    const JsonValue* v = object.member(name);
    return v ? v->string() : nullptr;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
    key(name);
    appendJsonString(text_, value);
    return *this;
}

JsonObject& JsonObject::optionalText(std::string_view name, const std::optional<std::string>& value) {
    if (value)
        return text(name, *value);
    return json(name, "null");
}

JsonObject& JsonObject::flag(std::string_view name, bool value) {
    return json(name, value ? "true" : "false");
}

JsonObject& JsonObject::int32(std::string_view name, std::int32_t value) {
    // The longest value, -2147483648, has 11 characters, so the conversion cannot run out of room.
    // to_chars writes no ending NUL, hence the view with a length.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return json(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

JsonObject& JsonObject::real(std::string_view name, double value) {
    if (!std::isfinite(value))
        return json(name, "null");
    // signbit sees the sign of -0, which a comparison with 0 would miss; the digits below are
    // taken from the absolute value.
    std::string number = std::signbit(value) ? "-" : "";
    // Zero is written here, as 0 or -0, and does not reach the digit conversion.
    if (value == 0)
        return json(name, number + "0");
    // The engine's own exact digits, the same in every build: d.ddd...e-n, trailing zeros dropped.
    const fp::Digits18 exact = fp::exactDigits18(fp::bitsOf(fp::abs(fp::Ext(value))));
    std::size_t count = exact.digits.size();
    // At least one digit stays. For 1500 the digits shrink to 1 and 5, written as 1.5e3; for 2
    // only one is left, and the point is omitted because JSON wants a digit after it.
    while (count > 1 && exact.digits[count - 1] == '0')
        --count;
    number += exact.digits[0];
    if (count > 1)
        number.append(".").append(exact.digits.data() + 1, count - 1);
    number.append("e").append(std::to_string(exact.exponent));
    return json(name, number);
}

// The value is appended as it is, unchecked, so the caller has to pass one complete JSON value.
JsonObject& JsonObject::json(std::string_view name, std::string_view value) {
    key(name);
    text_ += value;
    return *this;
}

// The stored text stays open, so members can still be added after a call.
std::string JsonObject::done() const { return text_ + '}'; }

// Has to come before each value. A length above 1 means that a member follows the opening brace
// already, so a comma is due.
void JsonObject::key(std::string_view name) {
    if (text_.size() > 1)
        text_ += ',';
    appendJsonString(text_, name);
    text_ += ':';
}

} // namespace meandiff::web
