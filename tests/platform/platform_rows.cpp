// platform_rows: everything a calculation leaves for the user, row by row, as plain text, so that
// builds on different machines (the x87, our own extended type, arm64) can be compared byte for
// byte: the result texts, the conclusion, the clipboard report's bytes and the record's stored
// values as bits. Distribution functions and number texts get a line of their own.
//
//   platform_rows table FILE           the rows of a table such as tests/platform/engine_rows.tsv
//   platform_rows random SEED COUNT    COUNT calculations drawn from SEED, the same on every machine
//
// A table row is TAB-separated, its first field naming its kind; "#" starts a comment line.
//   calc  n1 mean1 sd1 n2 mean2 sd2 level sided known   as typed into the window (sided 2 or 1,
//                                                       known 0 or 1), on a fresh window
//   normal x | t df t | f m n f                         a distribution function
//   real TEXT | int TEXT                                a number text read and written back
// Each row gives one line: the row as read, then what came of it.
#include "engine/errors.h"
#include "engine/ext.h"
#include "engine/fieldvalue.h"
#include "engine/numtext.h"
#include "engine/prob.h"
#include "engine/resulttexts.h"
#include "engine/testprocedure.h"

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace meandiff;

// A text on one line: TAB, CR, LF, backslash and other control bytes escaped, the rest as it is
// (UTF-8 bytes included).
void appendEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += hex;
            } else {
                out += c;
            }
        }
    }
}

void appendField(std::string& out, const char* name, const std::string& text) {
    out += '\t';
    out += name;
    out += '=';
    appendEscaped(out, text);
}

std::string hexOf(std::uint64_t bits) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, bits);
    return hex;
}

std::string hexOf(double value) { return hexOf(std::bit_cast<std::uint64_t>(value)); }

// An extended value's encoding, sign and exponent first: the same on every machine for the same value.
std::string hexOf(const fp::Ext& value) {
    const fp::ExtBits bits = fp::bitsOf(value);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x:", static_cast<unsigned>(bits.signExponent));
    return hex + hexOf(bits.significand);
}

// Every stored field of the record, doubles as their bits.
std::string recordBits(const TestRecord& r) {
    std::string out;
    for (const double d : {r.Mean1, r.Mean2, r.Sd1, r.Sd2, r.PooledSd, r.Var1, r.Var2, r.ZValue, r.FValue,
                           r.TValue, r.DegFree, r.ProbT, r.ProbF, r.SigLevelValue, r.FTestLevel})
        out += hexOf(d) + ' ';
    for (const std::int32_t i : {r.Count1, r.Count2, r.FDegFree1, r.FDegFree2, r.TestMode})
        out += std::to_string(i) + ' ';
    out += r.EqualVariance ? "equal " : "unequal ";
    out += r.VarianceVerdict + ' ' + r.NullVerdict;
    return out;
}

// The window's texts at the moment of the Copy command.
struct WindowTexts {
    std::string inputs[6]; // NSamples1, Mean1Edit, Sd1Edit, NSamples2, Mean2Edit, Sd2Edit
    std::string level, kind, fValue, probF, tLabel, tValue, probT, degFree, conclusion;
};

// The clipboard report of the window's Copy command, composed from the same items in the same
// order as the window composes it.
std::string clipboardReport(const WindowTexts& w) {
    const std::pair<const char*, const std::string*> items[] = {
        {"標本数１", &w.inputs[0]}, {"平均値１", &w.inputs[1]},    {"標準偏差１", &w.inputs[2]},
        {"標本数２", &w.inputs[3]}, {"平均値２", &w.inputs[4]},    {"標準偏差２", &w.inputs[5]},
        {"有意水準", &w.level},     {"検定方法", &w.kind},         {"Ｆ値", &w.fValue},
        {"確率", &w.probF},         {w.tLabel.c_str(), &w.tValue}, {"確率", &w.probT},
        {"自由度", &w.degFree},
    };
    std::string report;
    for (const auto& [label, value] : items)
        report += std::string(label) + '\t' + *value + "\r\n";
    report += "結論\r\n" + w.conclusion + "\r\n";
    return report;
}

// One calculation on a fresh window: the six texts go through the field checks, then Calculate
// runs and, when it completes, its texts fill the result fields.
void calcRow(std::string& out, const std::vector<std::string>& f) {
    WindowTexts w;
    for (int i = 0; i < 6; ++i)
        w.inputs[i] = f[1 + i];
    w.level = f[7];
    w.kind = f[8] == "1" ? "片側検定" : "両側検定";
    const bool known = f[9] == "1";
    w.tLabel = known ? "ｚ値" : "ｔ値";
    w.conclusion = "計算されていません。";

    TestRecord r;
    std::string outcome = "completed";
    try {
        r.Count1 = StrToInt(w.inputs[0]);
        r.Mean1 = ReadRealField(w.inputs[1]);
        r.Sd1 = ReadRealField(w.inputs[2]);
        r.Count2 = StrToInt(w.inputs[3]);
        r.Mean2 = ReadRealField(w.inputs[4]);
        r.Sd2 = ReadRealField(w.inputs[5]);
    } catch (const Exception& e) {
        outcome = std::string("refused: ") + e.what();
    }
    if (outcome == "completed") {
        try {
            if (RunTest(r, {w.level, f[8] != "1", known}) == RunOutcome::GuardRefused) {
                outcome = std::string("guard: ") + GuardMessage;
            } else {
                const ResultTexts t = MakeResultTexts(r);
                w.fValue = t.FValueText.value_or(w.fValue);
                w.probF = t.ProbFText.value_or(w.probF);
                w.tValue = t.TValueText;
                w.degFree = t.DegFreeText.value_or(w.degFree);
                w.probT = t.ProbTText;
                w.conclusion = t.ConclusionText;
            }
        } catch (const Exception& e) {
            outcome = std::string("error: ") + e.what();
        }
    }
    out += '\t' + outcome;
    appendField(out, "F", w.fValue);
    appendField(out, "probF", w.probF);
    appendField(out, "t", w.tValue);
    appendField(out, "df", w.degFree);
    appendField(out, "p", w.probT);
    appendField(out, "conclusion", w.conclusion);
    appendField(out, "record", recordBits(r));
    appendField(out, "report", clipboardReport(w));
}

// A distribution function's value as text and as bits, or the error it raised.
template <typename Call> void valueRow(std::string& out, Call call) {
    try {
        const fp::Ext value = call();
        out += '\t' + FloatToStr(value) + '\t' + hexOf(value);
    } catch (const Exception& e) {
        out += std::string("\terror: ") + e.what();
    }
}

void tableRow(std::string& out, const std::vector<std::string>& f) {
    const std::string& kind = f[0];
    auto need = [&f](std::size_t n) {
        if (f.size() != n) {
            std::cerr << "platform_rows: a " << f[0] << " row has " << f.size() << " fields, not " << n
                      << '\n';
            std::exit(2);
        }
    };
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i)
            out += '\t';
        appendEscaped(out, f[i]);
    }
    out += "\t=>";
    if (kind == "calc") {
        need(10);
        calcRow(out, f);
    } else if (kind == "normal") {
        need(2);
        valueRow(out, [&] { return NormalProb(StrToFloat(f[1])); });
    } else if (kind == "t") {
        need(3);
        valueRow(out, [&] { return TProb(StrToInt(f[1]), StrToFloat(f[2])); });
    } else if (kind == "f") {
        need(4);
        valueRow(out, [&] { return FProb(StrToInt(f[1]), StrToInt(f[2]), StrToFloat(f[3])); });
    } else if (kind == "real") {
        need(2);
        valueRow(out, [&] { return StrToFloat(f[1]); });
    } else if (kind == "int") {
        need(2);
        try {
            out += '\t' + IntToStr(StrToInt(f[1]));
        } catch (const Exception& e) {
            out += std::string("\terror: ") + e.what();
        }
    } else {
        std::cerr << "platform_rows: unknown row kind '" << kind << "'\n";
        std::exit(2);
    }
    out += '\n';
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// splitmix64: a fixed sequence from a seed, so that every machine draws the same table.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // True with the given chance in percent.
    bool percent(unsigned chance) { return below(100) < chance; }

private:
    std::uint64_t state_;
};

// A real as a person types it: up to 8 significant digits with the point anywhere, sometimes an
// exponent, sometimes a sign.
struct TypedReal {
    bool negative = false;
    std::string digits; // the first one not 0
    int point = 0;      // digits before the point
    int exponent = 0;   // written when not 0

    std::string text() const {
        std::string s = negative ? "-" : "";
        s += digits.substr(0, static_cast<std::size_t>(point));
        if (point < static_cast<int>(digits.size()))
            s += (point == 0 ? "0." : ".") + digits.substr(static_cast<std::size_t>(point));
        if (exponent != 0)
            s += "E" + std::to_string(exponent);
        return s;
    }
};

TypedReal drawReal(Draw& d, bool sometimesNegative) {
    TypedReal r;
    r.negative = sometimesNegative && d.percent(30);
    const int digits = 1 + static_cast<int>(d.below(8));
    for (int i = 0; i < digits; ++i)
        r.digits += static_cast<char>('0' + (i == 0 ? 1 + d.below(9) : d.below(10)));
    r.point = static_cast<int>(d.below(static_cast<std::uint64_t>(digits) + 1));
    if (d.percent(8))
        r.exponent = static_cast<int>(d.below(21)) - 10;
    return r;
}

// A value near another: its last digit changed and up to two digits added, so that differences of
// every size against the spread come up.
TypedReal drawNear(Draw& d, TypedReal r) {
    r.digits.back() = static_cast<char>('0' + d.below(10));
    for (std::uint64_t extra = d.below(3); extra > 0; --extra)
        r.digits += static_cast<char>('0' + d.below(10));
    if (r.digits[0] == '0')
        r.digits[0] = '1';
    return r;
}

// Mostly small samples as in papers, some large ones whose long sums stop early.
std::string drawSize(Draw& d) {
    const std::uint64_t kind = d.below(1000);
    if (kind < 3)
        return "0"; // refused by the guard
    if (kind < 850)
        return std::to_string(1 + d.below(60));
    if (kind < 980)
        return std::to_string(1 + d.below(2000));
    return std::to_string(1 + d.below(50000));
}

std::string drawSd(Draw& d, const TypedReal& r) {
    const std::uint64_t kind = d.below(100);
    if (kind < 2)
        return "0";
    if (kind < 4)
        return "-" + r.text();
    return r.text();
}

std::vector<std::string> drawCalc(Draw& d) {
    const TypedReal mean1 = drawReal(d, true), sd1 = drawReal(d, false);
    const TypedReal mean2 = d.percent(30) ? drawReal(d, true) : drawNear(d, mean1);
    // Equal spreads, spreads alike, and spreads of their own: the F-test decides every way.
    const std::uint64_t spread = d.below(100);
    const TypedReal sd2 = spread < 15 ? sd1 : spread < 70 ? drawNear(d, sd1) : drawReal(d, false);
    return {"calc",
            drawSize(d),
            mean1.text(),
            drawSd(d, sd1),
            drawSize(d),
            mean2.text(),
            drawSd(d, sd2),
            d.percent(50) ? "0.05" : "0.01",
            d.percent(50) ? "2" : "1",
            d.percent(20) ? "1" : "0"};
}

int usage() {
    std::cerr << "usage: platform_rows table FILE\n"
                 "       platform_rows random SEED COUNT\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    if (args.size() == 2 && args[0] == "table") {
        std::ifstream in(args[1], std::ios::binary);
        if (!in) {
            std::cerr << "platform_rows: cannot read " << args[1] << '\n';
            return 2;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            tableRow(out, splitTabs(line));
        }
    } else if (args.size() == 3 && args[0] == "random") {
        Draw d(std::strtoull(args[1].c_str(), nullptr, 10));
        const long long count = std::atoll(args[2].c_str());
        for (long long i = 0; i < count; ++i) {
            tableRow(out, drawCalc(d));
            if (out.size() > (1u << 20))
                flush();
        }
    } else {
        return usage();
    }
    flush();
    return std::fflush(stdout) == 0 ? 0 : 2;
}
