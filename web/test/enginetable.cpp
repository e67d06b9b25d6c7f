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

std::string answer(const char* text) { return {text, md_answer_size()}; }

void real(const std::string& text) {
    std::cout << "real " << escapedLine(text) << " -> ";
    try {
        const fp::Ext value = StrToFloat(text, ProgramFormat);
        std::cout << FloatToStr(value, ProgramFormat) << " | "
                  << FloatToStr(static_cast<double>(value), ProgramFormat) << '\n';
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

// The value of "name" in the bridge's JSON answer: a string (unescaped), or nothing for null.
std::optional<std::string> jsonField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    std::size_t at = json.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    at += key.size();
    if (json.compare(at, 4, "null") == 0 || json[at] != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') {
            const char c = json[++i];
            if (c == 'u') {
                out += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                out += c;
            }
        } else {
            out += json[i];
        }
    }
    return out;
}

void run(const std::vector<std::string>& f) {
    const char* names[] = {"NSamples1", "Mean1Edit", "Sd1Edit", "NSamples2", "Mean2Edit", "Sd2Edit"};
    std::cout << "run";
    for (std::size_t i = 0; i < 6; ++i) {
        std::cout << ' ' << escapedLine(f[i]);
        const std::string check =
            answer(md_check_field(names[i], std::strlen(names[i]), f[i].data(), f[i].size()));
        if (check.find("\"accepted\":true") == std::string::npos)
            std::cout << " [" << escapedLine(*jsonField(check, "message")) << " -> "
                      << escapedLine(*jsonField(check, "restored")) << "]";
    }
    const std::string& level = f[6];
    const bool twoSided = f[7] == "2";
    const bool known = f[8] == "1";
    std::cout << ' ' << level << (twoSided ? " two-sided" : " one-sided") << (known ? " z" : "") << '\n';

    const std::string outcome = answer(md_run(level.data(), level.size(), twoSided, known));
    std::cout << "  outcome " << escapedLine(outcome) << '\n';
    if (outcome.find("completed") != std::string::npos) {
        const std::string texts = answer(md_result_texts());
        if (auto v = jsonField(texts, "FValue"))
            shown.FValue = *v;
        if (auto v = jsonField(texts, "ProbF"))
            shown.ProbF = *v;
        shown.TValue = *jsonField(texts, "TValue");
        if (auto v = jsonField(texts, "DegFree"))
            shown.DegFree = *v;
        shown.ProbT = *jsonField(texts, "ProbT");
        shown.Conclusion = *jsonField(texts, "Conclusion");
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
    std::string buffer;
    const auto put = [&buffer](std::string_view text) {
        const auto size = static_cast<std::uint32_t>(text.size());
        for (int i = 0; i < 4; ++i)
            buffer += static_cast<char>((size >> (8 * i)) & 0xFF);
        buffer += text;
    };
    for (const auto& [name, text] : items) {
        put(name);
        put(text);
    }
    std::cout << "  report " << escapedLine(answer(md_report(buffer.data(), buffer.size()))) << '\n';
    std::cout << "  record " << answer(md_save_record()) << '\n';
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
        else if (kind == "separator")
            md_set_decimal_separator(arg.data(), arg.size());
        else if (kind == "run" && f.size() == 10)
            run(std::vector<std::string>(f.begin() + 1, f.end()));
        else {
            std::cerr << "enginetable: line " << number << " is not a row\n";
            return 2;
        }
    }
    randomCases(argc > 2 ? std::stoi(argv[2]) : 0);
    return 0;
}
