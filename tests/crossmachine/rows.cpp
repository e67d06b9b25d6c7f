#include "tests/crossmachine/rows.h"

#include "engine/errors.h"
#include "engine/ext80/ext.h"
#include "engine/stats/prob.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/form.h"
#include "engine/texts/fullwidth.h"
#include "engine/texts/numberformat.h"
#include "engine/texts/numtext.h"
#include "tests/tools/linetext.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace meandiff::rows {
namespace {

// An extended value's encoding, sign and exponent first: the same on every machine for the same value.
std::string hexOf(const fp::Ext& value) {
    const fp::ExtBits bits = fp::bitsOf(value);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x:", static_cast<unsigned>(bits.signExponent));
    return hex + rows::hexOf(bits.significand);
}

void appendField(std::string& out, const char* name, const std::string& text) {
    out += '\t';
    out += name;
    out += '=';
    out += escapedLine(text);
}

void calcRow(std::string& out, const Fields& f, Calculator& calculator) {
    const Calculation c = calculator.calculate(Fields(f.begin() + 1, f.end()));
    out += '\t' + c.outcome;
    appendField(out, "F", c.shown.FValue);
    appendField(out, "probF", c.shown.ProbF);
    appendField(out, "t", c.shown.TValue);
    appendField(out, "df", c.shown.DegFree);
    appendField(out, "p", c.shown.ProbT);
    appendField(out, "conclusion", c.shown.Conclusion);
    appendField(out, "record", c.record);
    appendField(out, "report", c.report);
}

// A value as text and as bits, or the error its call raised.
template <typename Call> void valueRow(std::string& out, const NumberFormat& format, Call call) {
    try {
        const fp::Ext value = call();
        out += '\t' + FloatToStr(value, format) + '\t' + hexOf(value);
    } catch (const Exception& e) {
        out += std::string("\terror: ") + ErrorText(e);
    }
}

[[noreturn]] void unreadable(const std::string& why) {
    std::cerr << "rows: " << why << '\n';
    std::exit(2);
}

// The row's line. The numbers of distribution functions and number texts are written and read in
// the format the rows have come to (ProgramFormat until a separator row).
void writeRow(std::string& out, const Fields& f, Calculator& calculator, NumberFormat& format) {
    const std::string& kind = f[0];
    const auto need = [&f](std::size_t n) {
        if (f.size() != n)
            unreadable("a " + f[0] + " row has " + std::to_string(f.size()) + " fields, not " +
                       std::to_string(n));
    };
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i)
            out += '\t';
        out += escapedLine(f[i]);
    }
    out += "\t=>";
    if (kind == "calc") {
        need(10);
        calcRow(out, f, calculator);
    } else if (kind == "normal") {
        need(2);
        valueRow(out, format, [&] { return NormalProb(StrToFloat(f[1], format)); });
    } else if (kind == "t") {
        need(3);
        valueRow(out, format, [&] { return TProb(StrToInt(f[1]), StrToFloat(f[2], format)); });
    } else if (kind == "f") {
        need(4);
        valueRow(out, format,
                 [&] { return FProb(StrToInt(f[1]), StrToInt(f[2]), StrToFloat(f[3], format)); });
    } else if (kind == "real") {
        need(2);
        valueRow(out, format, [&] { return StrToFloat(f[1], format); });
    } else if (kind == "int") {
        need(2);
        try {
            out += '\t' + IntToStr(StrToInt(f[1]));
        } catch (const Exception& e) {
            out += std::string("\terror: ") + e.what();
        }
    } else if (kind == "double") {
        need(2);
        const std::uint64_t bits = std::strtoull(f[1].c_str(), nullptr, 16);
        double value; // by memcpy: emscripten's standard library has no bit_cast
        std::memcpy(&value, &bits, sizeof value);
        out += '\t' + FloatToStr(value, format);
    } else if (kind == "narrow") {
        need(2);
        out += '\t' + escapedLine(NarrowNumberText(f[1]));
    } else if (kind == "entered") {
        need(2);
        out += '\t' + escapedLine(EnteredNumberText(f[1]));
    } else if (kind == "separator") {
        need(2);
        format = NumberFormat::WithSeparator(f[1]);
        calculator.setSeparator(f[1]);
    } else {
        unreadable("unknown row kind '" + kind + "'");
    }
    out += '\n';
}

Fields splitTabs(const std::string& line) {
    Fields fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(unescapedLine(line.substr(start, tab - start)));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// splitmix64: a fixed sequence from a seed, so that every machine draws the same rows.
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
    std::string digits(std::uint64_t count) {
        std::string s;
        for (std::uint64_t i = 0; i < count; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }

private:
    std::uint64_t state_;
};

// A real as a person types it into the window: up to 8 significant digits with the point anywhere,
// sometimes an exponent, sometimes a sign.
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

Fields drawCalc(Draw& d) {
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

// A decimal text of any length a user may type or paste, now and then with many digits or a far
// exponent: up to 40 digits on either side of the point, exponents from -500 to 499. Every draw is a
// statement of its own: the order in which a compiler evaluates the operands of "+" is its own
// choice, and the rows must be the same in every build.
std::string drawNumberText(Draw& d) {
    std::string s = d.below(4) == 0 ? "-" : "";
    const std::uint64_t whole = 1 + d.below(d.below(8) == 0 ? 40 : 6);
    s += d.digits(whole);
    if (d.below(2)) {
        const std::uint64_t fraction = d.below(d.below(8) == 0 ? 40 : 8);
        s += "." + d.digits(fraction);
    }
    if (d.below(4) == 0)
        s += "E" + std::to_string(static_cast<int>(d.below(1000)) - 500);
    return s;
}

int usage() {
    std::cerr << "usage: rows COMMAND..., each of\n"
                 "  table FILE | calcs FILE | random SEED COUNT | numbers SEED COUNT\n";
    return 2;
}

} // namespace

std::string hexOf(std::uint64_t bits) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, bits);
    return hex;
}

std::string recordBits(const TestRecord& r) {
    std::string out;
    for (const double d : {r.Mean1, r.Mean2, r.Sd1, r.Sd2, r.PooledSd, r.Var1, r.Var2, r.ZValue, r.FValue,
                           r.TValue, r.DegFree, r.ProbT, r.ProbF, r.SigLevelValue, r.FTestLevel}) {
        std::uint64_t bits; // by memcpy: emscripten's standard library has no bit_cast
        std::memcpy(&bits, &d, sizeof bits);
        out += hexOf(bits) + ' ';
    }
    for (const std::int32_t i :
         {r.Count1, r.Count2, r.FDegFree1, r.FDegFree2, static_cast<std::int32_t>(r.TestMode)})
        out += std::to_string(i) + ' ';
    out += r.EqualVariance ? "equal " : "unequal ";
    out += r.VarianceVerdict + ' ' + r.NullVerdict;
    return out;
}

ClipboardTexts typedTexts(const Fields& f) {
    ClipboardTexts w;
    w.NSamples1 = f[0];
    w.Mean1 = f[1];
    w.Sd1 = f[2];
    w.NSamples2 = f[3];
    w.Mean2 = f[4];
    w.Sd2 = f[5];
    w.SigLevel = f[6];
    w.KindOfTest = form::KindItems[f[7] == "1" ? 1 : 0];
    w.TLabel = form::StatisticLabel(f[8] == "1");
    w.Conclusion = form::InitialConclusion;
    return w;
}

int rowsMain(int argc, char** argv, Calculator& calculator) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    std::string out;
    NumberFormat format = ProgramFormat;
    const auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    const auto write = [&](const Fields& row) {
        writeRow(out, row, calculator, format);
        if (out.size() > (1u << 20))
            flush();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& command = args[i];
        if ((command == "table" || command == "calcs") && i + 1 < args.size()) {
            std::ifstream in(args[++i], std::ios::binary);
            if (!in)
                unreadable("cannot read " + args[i]);
            for (std::string line; std::getline(in, line);) {
                if (line.empty() || line[0] == '#')
                    continue;
                Fields fields = splitTabs(line);
                if (command == "calcs") {
                    if (fields.size() != 9)
                        unreadable("a calcs row has " + std::to_string(fields.size()) + " fields, not 9");
                    fields.insert(fields.begin(), "calc");
                    fields[8] = fields[8] == "1" ? "2" : "1";
                }
                write(fields);
            }
        } else if ((command == "random" || command == "numbers") && i + 2 < args.size()) {
            Draw d(std::strtoull(args[i + 1].c_str(), nullptr, 10));
            const long long count = std::atoll(args[i + 2].c_str());
            i += 2;
            for (long long n = 0; n < count; ++n) {
                if (command == "random") {
                    write(drawCalc(d));
                } else {
                    // Any double's text, as every stored value is a double; then a typed text read.
                    write({"double", hexOf(d.next())});
                    write({"real", drawNumberText(d)});
                }
            }
        } else {
            return usage();
        }
    }
    flush();
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace meandiff::rows
