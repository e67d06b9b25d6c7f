#include "web/bridge/bridge.h"

#include "engine/stats/runcontrol.h"
#include "engine/stats/testrecord.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/fullwidth.h"
#include "engine/texts/numtext.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's worker sets Module.onProgress to hear how far a run has come.
EM_JS(void, md_js_progress, (double done, double toDo), {
    if (Module["onProgress"])
        Module["onProgress"](done, toDo);
});
#endif

namespace {

using namespace meandiff;

TestRecord record;
// The page's own number format, which it sets from the browser's language; each instance of the
// engine (the page's, the worker's) has its own.
NumberFormat numberFormat;
std::string answer;

const char* give(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

std::string_view view(const char* text, std::size_t size) { return {text, size}; }

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are, so
// UTF-8 stays UTF-8.
void appendJson(std::string& out, std::string_view text) {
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

class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value) {
        key(name);
        appendJson(text_, value);
        return *this;
    }
    JsonObject& optionalText(std::string_view name, const std::optional<std::string>& value) {
        if (value)
            return text(name, *value);
        key(name);
        text_ += "null";
        return *this;
    }
    JsonObject& flag(std::string_view name, bool value) {
        key(name);
        text_ += value ? "true" : "false";
        return *this;
    }
    std::string done() { return text_ + '}'; }

private:
    void key(std::string_view name) {
        text_ += text_.size() > 1 ? "," : "";
        appendJson(text_, name);
        text_ += ':';
    }
    std::string text_ = "{";
};

// The record's fields in a fixed order, each as hexadecimal digits: doubles and integers by their
// bits, texts by their bytes; fields separated by ";". Exact and independent of any locale.
constexpr char Hex[] = "0123456789abcdef";

void putBits(std::string& out, std::uint64_t bits, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out += Hex[(bits >> (4 * i)) & 15];
    out += ';';
}
void put(std::string& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putBits(out, bits, 16);
}
void put(std::string& out, std::int32_t v) { putBits(out, static_cast<std::uint32_t>(v), 8); }
void put(std::string& out, bool v) { putBits(out, v ? 1 : 0, 1); }
void put(std::string& out, TestKind v) { put(out, static_cast<std::int32_t>(v)); }
void put(std::string& out, const std::string& v) {
    for (const char c : v) {
        out += Hex[static_cast<unsigned char>(c) >> 4];
        out += Hex[static_cast<unsigned char>(c) & 15];
    }
    out += ';';
}

template <typename Visit> void eachField(TestRecord& r, Visit&& visit) {
    visit(r.Count1), visit(r.Count2), visit(r.Mean1), visit(r.Mean2), visit(r.Sd1), visit(r.Sd2);
    visit(r.PooledSd), visit(r.Var1), visit(r.Var2), visit(r.ZValue), visit(r.FValue);
    visit(r.EqualVariance), visit(r.TValue), visit(r.DegFree), visit(r.FDegFree1), visit(r.FDegFree2);
    visit(r.ProbT), visit(r.ProbF), visit(r.SigLevelValue), visit(r.FTestLevel);
    visit(r.VarianceVerdict), visit(r.NullVerdict), visit(r.TestMode);
}

class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}
    bool ok() const { return ok_ && text_.empty(); }

    void operator()(double& v) {
        const std::uint64_t b = bits(16);
        std::memcpy(&v, &b, sizeof v);
    }
    void operator()(std::int32_t& v) { v = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits(8))); }
    void operator()(bool& v) { v = bits(1) != 0; }
    void operator()(TestKind& v) { v = static_cast<TestKind>(static_cast<std::int32_t>(bits(8))); }
    void operator()(std::string& v) {
        const std::string_view digits = next();
        v.clear();
        if (digits.size() % 2 != 0)
            ok_ = false;
        for (std::size_t i = 0; ok_ && i + 1 < digits.size(); i += 2)
            v += static_cast<char>(value(digits.substr(i, 2)));
    }

private:
    std::string_view next() {
        const std::size_t end = text_.find(';');
        if (end == std::string_view::npos) {
            ok_ = false;
            return {};
        }
        const std::string_view field = text_.substr(0, end);
        text_.remove_prefix(end + 1);
        return field;
    }
    std::uint64_t bits(std::size_t digits) {
        const std::string_view field = next();
        if (field.size() != digits)
            ok_ = false;
        return value(field);
    }
    std::uint64_t value(std::string_view digits) {
        std::uint64_t v = 0;
        for (const char c : digits) {
            const char* at = std::strchr(Hex, c);
            if (c == 0 || !at) {
                ok_ = false;
                return 0;
            }
            v = v << 4 | static_cast<std::uint64_t>(at - Hex);
        }
        return v;
    }

    std::string_view text_;
    bool ok_ = true;
};

} // namespace

extern "C" {

const char* md_narrow(const char* text, std::size_t size) { return give(NarrowNumberText(view(text, size))); }

const char* md_entered(const char* text, std::size_t size) {
    return give(EnteredNumberText(view(text, size)));
}

const char* md_check_field(const char* field, std::size_t fieldSize, const char* text, std::size_t size) {
    const std::optional<InputField> named = FieldNamed(view(field, fieldSize));
    if (!named)
        return give("{\"accepted\":false,\"message\":\"unknown field\",\"restored\":\"\"}");
    const FieldCheck check = CheckField(record, *named, view(text, size), numberFormat);
    JsonObject out;
    out.flag("accepted", check.accepted);
    if (!check.accepted)
        out.text("message", check.message).text("restored", check.restored);
    return give(out.done());
}

void md_set_decimal_separator(const char* text, std::size_t size) {
    numberFormat = NumberFormat::WithSeparator(view(text, size));
}

const char* md_save_record() {
    std::string out;
    eachField(record, [&out](auto& field) { put(out, field); });
    return give(out);
}

int md_load_record(const char* text, std::size_t size) {
    TestRecord loaded;
    FieldReader reader(view(text, size));
    eachField(loaded, reader);
    if (!reader.ok())
        return 0;
    record = loaded;
    return 1;
}

const char* md_run(const char* level, std::size_t levelSize, int twoSided, int sdKnown) {
    const WindowChoices choices{std::string(view(level, levelSize)), twoSided != 0, sdKnown != 0};
    RunControl control;
#ifdef __EMSCRIPTEN__
    control.onProgress([&control] {
        md_js_progress(static_cast<double>(control.termsDone()), static_cast<double>(control.termsToDo()));
    });
#endif
    const RunReport report = RunAndReport(record, choices, numberFormat, &control);
    JsonObject out;
    switch (report.end) {
    case RunReport::End::Done:
        out.text("outcome", "completed");
        break;
    case RunReport::End::Refused:
        out.text("outcome", "guard").text("message", report.message);
        break;
    case RunReport::End::Failed:
        out.text("outcome", "failed").text("message", report.message);
        break;
    case RunReport::End::Cancelled:
        out.text("outcome", "cancelled");
        break;
    }
    return give(out.done());
}

const char* md_result_texts() {
    const ResultTexts t = MakeResultTexts(record, numberFormat);
    return give(JsonObject()
                    .optionalText("FValue", t.FValueText)
                    .optionalText("ProbF", t.ProbFText)
                    .text("TValue", t.TValueText)
                    .optionalText("DegFree", t.DegFreeText)
                    .text("ProbT", t.ProbTText)
                    .text("Conclusion", t.ConclusionText)
                    .done());
}

const char* md_report(const char* items, std::size_t size) {
    std::string_view rest = view(items, size);
    // The next text of the buffer, after its length; nothing once the buffer is used up or cut short.
    const auto next = [&rest]() -> std::optional<std::string_view> {
        if (rest.size() < 4)
            return std::nullopt;
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i)
            length = length << 8 | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        rest.remove_prefix(4);
        if (length > rest.size())
            return std::nullopt;
        const std::string_view text = rest.substr(0, length);
        rest.remove_prefix(length);
        return text;
    };
    ClipboardTexts texts;
    while (const auto name = next()) {
        const auto text = next();
        if (!text)
            break;
        SetReportItem(texts, *name, std::string(*text));
    }
    return give(MakeClipboardReport(texts));
}

std::size_t md_answer_size() { return answer.size(); }
}
