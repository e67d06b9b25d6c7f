// platform_rows: everything a calculation leaves for the user, row by row, as plain text, so that
// builds on different machines (the x87, our own extended type, arm64) can be compared byte for
// byte: the result texts, the conclusion, the clipboard report's bytes and the record's stored
// values as bits. Distribution functions and number texts get a line of their own.
//
//   platform_rows table FILE           the rows of a table such as tests/platform/engine_rows.tsv
//   platform_rows calcs FILE           the calculations of tests/tools/test-table-rows.tsv
//   platform_rows random SEED COUNT    COUNT calculations drawn from SEED, the same on every machine
//
// A table row is TAB-separated, its first field naming its kind; "#" starts a comment line.
//   calc  n1 mean1 sd1 n2 mean2 sd2 level sided known   as typed into the window (sided 2 or 1,
//                                                       known 0 or 1), on a fresh window
//   normal x | t df t | f m n f                         a distribution function
//   real TEXT | int TEXT                                a number text read and written back
// A calcs row is n1 mean1 sd1 n2 mean2 sd2 level twoSided sdKnown (1 or 0 each).
// Each row gives one line: the row as read, then what came of it.
#include "engine/errors.h"
#include "engine/ext80/ext.h"
#include "engine/stats/fparith.h"
#include "engine/stats/prob.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/numtext.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"
#include "tests/tools/linetext.h"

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

void appendField(std::string& out, const char* name, const std::string& text) {
    out += '\t';
    out += name;
    out += '=';
    out += escapedLine(text);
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
    for (const std::int32_t i :
         {r.Count1, r.Count2, r.FDegFree1, r.FDegFree2, static_cast<std::int32_t>(r.TestMode)})
        out += std::to_string(i) + ' ';
    out += r.EqualVariance ? "equal " : "unequal ";
    out += r.VarianceVerdict + ' ' + r.NullVerdict;
    return out;
}

// One calculation on a fresh window: the six texts go through the field checks, then Calculate
// runs and, when it completes, its texts fill the result fields; then the Copy command's report.
void calcRow(std::string& out, const std::vector<std::string>& f) {
    ClipboardTexts w;
    w.NSamples1 = f[1];
    w.Mean1 = f[2];
    w.Sd1 = f[3];
    w.NSamples2 = f[4];
    w.Mean2 = f[5];
    w.Sd2 = f[6];
    w.SigLevel = f[7];
    w.KindOfTest = f[8] == "1" ? "片側検定" : "両側検定";
    w.TLabel = f[9] == "1" ? "ｚ値" : "ｔ値";
    w.Conclusion = "計算されていません。";

    TestRecord r;
    std::string outcome = "completed";
    // A refused entry shows its message and gets the field's value back in its normal form.
    const auto check = [&](std::string& text, InputField field) {
        const FieldCheck result = CheckField(r, field, text, ProgramFormat);
        if (!result.accepted) {
            outcome = outcome == "completed" ? "refused:" : outcome;
            outcome += ' ' + result.message;
            text = result.restored;
        }
    };
    check(w.NSamples1, InputField::NSamples1);
    check(w.Mean1, InputField::Mean1Edit);
    check(w.Sd1, InputField::Sd1Edit);
    check(w.NSamples2, InputField::NSamples2);
    check(w.Mean2, InputField::Mean2Edit);
    check(w.Sd2, InputField::Sd2Edit);
    if (outcome == "completed") {
        // The run itself, not the session's report of it, so that an error reads without the
        // general error display's period, as the rows always have.
        try {
            const TestChoices choices{fp::toDouble(StrToFloat(w.SigLevel, ProgramFormat)), f[8] != "1",
                                      f[9] == "1"};
            if (RunTest(r, choices) == RunOutcome::GuardRefused) {
                outcome = std::string("guard: ") + GuardMessage;
            } else {
                const ResultTexts t = MakeResultTexts(r, ProgramFormat);
                w.FValue = t.FValueText.value_or(w.FValue);
                w.ProbF = t.ProbFText.value_or(w.ProbF);
                w.TValue = t.TValueText;
                w.DegFree = t.DegFreeText.value_or(w.DegFree);
                w.ProbT = t.ProbTText;
                w.Conclusion = t.ConclusionText;
            }
        } catch (const Exception& e) {
            outcome = std::string("error: ") + ErrorText(e);
        }
    }
    out += '\t' + outcome;
    appendField(out, "F", w.FValue);
    appendField(out, "probF", w.ProbF);
    appendField(out, "t", w.TValue);
    appendField(out, "df", w.DegFree);
    appendField(out, "p", w.ProbT);
    appendField(out, "conclusion", w.Conclusion);
    appendField(out, "record", recordBits(r));
    appendField(out, "report", MakeClipboardReport(w));
}

// A distribution function's value as text and as bits, or the error it raised.
template <typename Call> void valueRow(std::string& out, Call call) {
    try {
        const fp::Ext value = call();
        out += '\t' + FloatToStr(value, ProgramFormat) + '\t' + hexOf(value);
    } catch (const Exception& e) {
        out += std::string("\terror: ") + ErrorText(e);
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
        out += escapedLine(f[i]);
    }
    out += "\t=>";
    if (kind == "calc") {
        need(10);
        calcRow(out, f);
    } else if (kind == "normal") {
        need(2);
        valueRow(out, [&] { return NormalProb(StrToFloat(f[1], ProgramFormat)); });
    } else if (kind == "t") {
        need(3);
        valueRow(out, [&] { return TProb(StrToInt(f[1]), StrToFloat(f[2], ProgramFormat)); });
    } else if (kind == "f") {
        need(4);
        valueRow(out, [&] { return FProb(StrToInt(f[1]), StrToInt(f[2]), StrToFloat(f[3], ProgramFormat)); });
    } else if (kind == "real") {
        need(2);
        valueRow(out, [&] { return StrToFloat(f[1], ProgramFormat); });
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
                 "       platform_rows calcs FILE\n"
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
    if (args.size() == 2 && (args[0] == "table" || args[0] == "calcs")) {
        std::ifstream in(args[1], std::ios::binary);
        if (!in) {
            std::cerr << "platform_rows: cannot read " << args[1] << '\n';
            return 2;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> fields = splitTabs(line);
            if (args[0] == "calcs") {
                if (fields.size() != 9) {
                    std::cerr << "platform_rows: a calcs row has " << fields.size() << " fields, not 9\n";
                    return 2;
                }
                fields.insert(fields.begin(), "calc");
                fields[8] = fields[8] == "1" ? "2" : "1";
            }
            tableRow(out, fields);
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
