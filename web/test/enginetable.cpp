// Prints every text the engine gives for a table of inputs, and for a stream of generated ones: number
// texts both ways, the full-width rule, the field checks, and whole runs through the page's bridge
// with their result texts and clipboard reports. Built natively and as WebAssembly for Node, the two
// outputs must be the same to the last byte.
//
//   enginetable TABLE [RANDOM_CASES]
//
// Table rows are TAB-separated: "real TEXT", "int TEXT", "narrow TEXT", "entered TEXT" (a paste),
// "separator TEXT", and "run N1 M1 S1 N2 M2 S2 LEVEL SIDED KNOWN" (SIDED 2 or 1, KNOWN 0 or 1). "\t", "\r",
// "\n" and "\\" in a field stand for themselves. Lines starting with "#" are comments.
#include "engine/errors.h"
#include "engine/ext80/ext.h"
#include "engine/texts/fullwidth.h"
#include "engine/texts/numtext.h"
#include "tests/tools/linetext.h"
#include "web/bridge/bridge.h"
#include "web/bridge/json.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace meandiff;
using web::JsonObject;
using web::JsonValue;

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bridge's answer to a request, as the page gets it.
std::string call(const std::string& request) {
    std::copy(request.begin(), request.end(), md_request(request.size()));
    const char* answer = md_call(request.size());
    return {answer, md_answer_size()};
}

// The decimal separator the rows since the last "separator" row state: the table's own conversions
// take its format, and the page states it with every request that reads or writes a number.
std::string separator = ".";
NumberFormat format = ProgramFormat;

void real(const std::string& text) {
    std::cout << "real " << escapedLine(text) << " -> ";
    try {
        const fp::Ext value = StrToFloat(text, format);
        std::cout << FloatToStr(value, format) << " | " << FloatToStr(static_cast<double>(value), format)
                  << '\n';
    } catch (const Exception& e) {
        std::cout << "error " << e.what() << '\n';
    }
}

void integer(const std::string& text) {
    std::cout << "int " << escapedLine(text) << " -> ";
    try {
        std::cout << IntToStr(StrToInt(text)) << '\n';
    } catch (const Exception& e) {
        std::cout << "error " << e.what() << '\n';
    }
}

// What the page shows, kept from run to run as the window keeps it: a z test leaves the F texts.
struct Shown {
    std::string FValue, ProbF, TValue, DegFree, ProbT;
    std::string Conclusion = "計算されていません。";
};
Shown shown;

// The record's fields in a fixed order, each as hexadecimal digits: doubles and integers by their
// bits, texts by their bytes; fields separated by ";". Exact and independent of any locale.
void putDigits(std::string& out, std::uint64_t bits, int digits) {
    constexpr char Hex[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i)
        out += Hex[(bits >> (4 * i)) & 15];
}
void putBits(std::string& out, std::uint64_t bits, int digits) {
    putDigits(out, bits, digits);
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
    for (const char c : v)
        putDigits(out, static_cast<unsigned char>(c), 2);
    out += ';';
}

std::string recordText(const TestRecord& r) {
    std::string out;
    const auto visit = [&out](const auto&... field) { (put(out, field), ...); };
    visit(r.Count1, r.Count2, r.Mean1, r.Mean2, r.Sd1, r.Sd2, r.PooledSd, r.Var1, r.Var2, r.ZValue, r.FValue,
          r.EqualVariance, r.TValue, r.DegFree, r.FDegFree1, r.FDegFree2, r.ProbT, r.ProbF, r.SigLevelValue,
          r.FTestLevel, r.VarianceVerdict, r.NullVerdict, r.TestMode);
    return out;
}

// A text member of an answer; empty where it is null.
std::string textOf(const JsonValue& answer, std::string_view name) {
    const JsonValue* v = answer.member(name);
    return v && v->string() ? *v->string() : std::string();
}

void run(const std::vector<std::string>& f) {
    const char* names[] = {"NSamples1", "Mean1Edit", "Sd1Edit", "NSamples2", "Mean2Edit", "Sd2Edit"};
    std::cout << "run";
    for (std::size_t i = 0; i < 6; ++i) {
        std::cout << ' ' << escapedLine(f[i]);
        const auto check = JsonValue::parse(call(JsonObject()
                                                     .text("call", "checkField")
                                                     .text("field", names[i])
                                                     .text("text", f[i])
                                                     .text("separator", separator)
                                                     .done()));
        if (!check->member("accepted")->boolean().value())
            std::cout << " [" << escapedLine(textOf(*check, "message")) << " -> "
                      << escapedLine(textOf(*check, "restored")) << "]";
    }
    const std::string& level = f[6];
    const bool twoSided = f[7] == "2";
    const bool known = f[8] == "1";
    std::cout << ' ' << level << (twoSided ? " two-sided" : " one-sided") << (known ? " z" : "") << '\n';

    const auto outcome = JsonValue::parse(call(JsonObject()
                                                   .text("call", "run")
                                                   .text("level", level)
                                                   .flag("twoSided", twoSided)
                                                   .flag("sdKnown", known)
                                                   .text("separator", separator)
                                                   .done()));
    // How the run ended, and its message where it has one.
    JsonObject ended;
    ended.text("outcome", textOf(*outcome, "outcome"));
    if (outcome->member("message"))
        ended.text("message", textOf(*outcome, "message"));
    std::cout << "  outcome " << escapedLine(ended.done()) << '\n';
    if (const JsonValue* texts = outcome->member("texts")) {
        const auto keep = [texts](std::string_view name, std::string& shownText) {
            if (const std::string* text = texts->member(name)->string())
                shownText = *text;
        };
        keep("FValue", shown.FValue);
        keep("ProbF", shown.ProbF);
        keep("TValue", shown.TValue);
        keep("DegFree", shown.DegFree);
        keep("ProbT", shown.ProbT);
        keep("Conclusion", shown.Conclusion);
    }
    const std::pair<const char*, std::string> items[] = {{"NSamples1", f[0]},
                                                         {"Mean1", f[1]},
                                                         {"Sd1", f[2]},
                                                         {"NSamples2", f[3]},
                                                         {"Mean2", f[4]},
                                                         {"Sd2", f[5]},
                                                         {"SigLevel", level},
                                                         {"KindOfTest", twoSided ? "両側検定" : "片側検定"},
                                                         {"FValue", shown.FValue},
                                                         {"ProbF", shown.ProbF},
                                                         {"TLabel", known ? "ｚ値" : "ｔ値"},
                                                         {"TValue", shown.TValue},
                                                         {"ProbT", shown.ProbT},
                                                         {"DegFree", shown.DegFree},
                                                         {"Conclusion", shown.Conclusion}};
    JsonObject given;
    for (const auto& [name, text] : items)
        given.text(name, text);
    const auto report =
        JsonValue::parse(call(JsonObject().text("call", "report").json("items", given.done()).done()));
    std::cout << "  report " << escapedLine(textOf(*report, "text")) << '\n';
    std::cout << "  record " << recordText(web::BridgeRecord()) << '\n';
}

// SplitMix64: the same numbers wherever it runs.
class Random {
public:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }

private:
    std::uint64_t state_ = 20;
};

// A decimal text of the shape a user types, now and then with many digits or a far exponent. Every
// draw is a statement of its own: the order in which a compiler evaluates the operands of "+" is its
// own choice, and the stream must be the same in every build.
std::string randomNumberText(Random& r) {
    std::string s = r.below(4) == 0 ? "-" : "";
    const int whole = 1 + r.below(r.below(8) == 0 ? 40 : 6);
    s += r.digits(whole);
    if (r.below(2)) {
        const int fraction = r.below(r.below(8) == 0 ? 40 : 8);
        s += "." + r.digits(fraction);
    }
    if (r.below(4) == 0)
        s += "E" + std::to_string(r.below(1000) - 500);
    return s;
}

void randomCases(int count) {
    Random r;
    for (int i = 0; i < count; ++i) {
        // Any double's text, as every stored value is a double.
        const auto bits = r.next();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        std::cout << "bits " << std::hex << bits << std::dec << " -> " << FloatToStr(value, ProgramFormat)
                  << '\n';
        real(randomNumberText(r));
        // A run on sizes and statistics of everyday magnitude.
        const auto size = [&r] {
            const int limit = r.below(4) == 0 ? 5000 : 60;
            return std::to_string(2 + r.below(limit));
        };
        const auto decimals = [&r](int whole, int places) {
            const std::string text = std::to_string(whole) + ".";
            return text + r.digits(places);
        };
        const auto mean = [&] {
            const int whole = r.below(200) - 100;
            return decimals(whole, r.below(4));
        };
        const auto sd = [&] {
            const int whole = r.below(30);
            return decimals(whole, 1 + r.below(3));
        };
        std::vector<std::string> row;
        const std::function<std::string()> draws[] = {size, mean, sd, size, mean, sd};
        for (const auto& draw : draws)
            row.push_back(draw());
        row.push_back(r.below(2) ? "0.05" : "0.01");
        row.push_back(r.below(2) ? "2" : "1");
        row.push_back(r.below(4) == 0 ? "1" : "0");
        run(row);
    }
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(unescaped(line.substr(start, tab - start)));
    fields.push_back(unescaped(line.substr(start)));
    return fields;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: enginetable TABLE [RANDOM_CASES]\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "enginetable: cannot read " << argv[1] << '\n';
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(table, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = split(line);
        const std::string& kind = f[0];
        const std::string arg = f.size() > 1 ? f[1] : "";
        if (kind == "real")
            real(arg);
        else if (kind == "int")
            integer(arg);
        else if (kind == "narrow")
            std::cout << "narrow " << escapedLine(arg) << " -> " << escapedLine(NarrowNumberText(arg))
                      << '\n';
        else if (kind == "entered")
            std::cout << "entered " << escapedLine(arg) << " -> " << escapedLine(EnteredNumberText(arg))
                      << '\n';
        else if (kind == "separator") {
            format = NumberFormat::WithSeparator(arg);
            separator = arg;
        } else if (kind == "run" && f.size() == 10)
            run(std::vector<std::string>(f.begin() + 1, f.end()));
        else {
            std::cerr << "enginetable: line " << number << " is not a row\n";
            return 2;
        }
    }
    randomCases(argc > 2 ? std::stoi(argv[2]) : 0);
    return 0;
}
