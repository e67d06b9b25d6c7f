// Writes one line per whole calculation: the inputs and choices, then every stored double of the
// record (exact, as hexadecimal floating point), the texts the window would show, or the error
// that stopped the run. The calculations are random but fixed by the seed, so two builds of the
// engine can be compared line by line (tests/tools/compare-calculations.sh). Uses only the
// session, the engine's public interface, so it builds against every tree that has one. Run:
//   calcsnapshot SEED COUNT > lines.tsv
//   calcsnapshot --rows FILE > lines.tsv   (inputs from a file, as in test-table-rows.tsv)
#include "engine/stats/testrecord.h"
#include "engine/texts/resulttexts.h"
#include "engine/texts/session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace meandiff;

// A value as a user would type it: a few significant digits.
double typed(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return std::strtod(buf, nullptr);
}

std::string oneLine(std::string s) {
    for (std::size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos;)
        s.replace(i, 2, "|");
    return s;
}

void print(double v) { std::printf("\t%a", v); }

void calculate(long i, TestRecord r, const WindowChoices& choices) {
    std::printf("%ld\t%d\t%d\t%a\t%a\t%a\t%a\t%s\t%d\t%d", i, r.Count1, r.Count2, r.Mean1, r.Mean2, r.Sd1,
                r.Sd2, choices.levelText.c_str(), choices.twoSided, choices.sdKnown);
    const RunReport report = RunAndReport(r, choices, ProgramFormat);
    const std::string outcome = report.end == RunReport::End::Done      ? "completed"
                                : report.end == RunReport::End::Refused ? "guard"
                                                                        : "error: " + report.message;
    std::printf("\t%s", outcome.c_str());
    for (double v : {r.PooledSd, r.Var1, r.Var2, r.ZValue, r.FValue, r.TValue, r.DegFree, r.ProbT, r.ProbF,
                     r.SigLevelValue, r.FTestLevel})
        print(v);
    std::printf("\t%d\t%d\t%d\t%d", r.EqualVariance, r.FDegFree1, r.FDegFree2, static_cast<int>(r.TestMode));
    if (report.end == RunReport::End::Done) {
        const ResultTexts& t = report.results;
        std::printf("\t%s\t%s\t%s\t%s\t%s\t%s", t.FValueText.value_or("-").c_str(),
                    t.ProbFText.value_or("-").c_str(), t.TValueText.c_str(),
                    t.DegFreeText.value_or("-").c_str(), t.ProbTText.c_str(),
                    oneLine(t.ConclusionText).c_str());
    }
    std::printf("\n");
}

// Rows of n1, mean1, sd1, n2, mean2, sd2, level, two-sided (0/1), SDs known (0/1); # starts a comment.
int fromFile(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "calcsnapshot: cannot read %s\n", path);
        return 2;
    }
    long i = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        TestRecord r;
        WindowChoices choices;
        int twoSided = 1, sdKnown = 0;
        fields >> r.Count1 >> r.Mean1 >> r.Sd1 >> r.Count2 >> r.Mean2 >> r.Sd2 >> choices.levelText >>
            twoSided >> sdKnown;
        choices.twoSided = twoSided != 0;
        choices.sdKnown = sdKnown != 0;
        calculate(i++, r, choices);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--rows")
        return fromFile(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: calcsnapshot SEED COUNT | calcsnapshot --rows FILE\n");
        return 2;
    }
    std::mt19937_64 random(std::strtoull(argv[1], nullptr, 10));
    const long count = std::atol(argv[2]);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);

    for (long i = 0; i < count; ++i) {
        TestRecord r;
        // Sizes log-uniform from 1 to 10^4 (a few of 1, where the guard or a zero df shows).
        r.Count1 = static_cast<std::int32_t>(std::floor(std::pow(10.0, 4 * unit(random))));
        r.Count2 = static_cast<std::int32_t>(std::floor(std::pow(10.0, 4 * unit(random))));
        // SDs over six decades, a ratio up to 10 between them; means apart by up to 6 standard
        // errors, so that every p value from 1 down to far below the levels turns up.
        const double scale = std::pow(10.0, 6 * unit(random) - 3);
        r.Sd1 = typed(scale * (0.1 + unit(random)), 4);
        r.Sd2 = typed(scale * (0.1 + unit(random)) * std::pow(10.0, unit(random) - 0.5), 4);
        const double se = std::sqrt(r.Sd1 * r.Sd1 / r.Count1 + r.Sd2 * r.Sd2 / r.Count2);
        r.Mean1 = typed(scale * 10 * normal(random), 6);
        r.Mean2 = typed(r.Mean1 + se * 6 * (2 * unit(random) - 1), 6);
        WindowChoices choices;
        choices.levelText = random() % 2 ? "0.05" : "0.01";
        choices.twoSided = random() % 2 != 0;
        choices.sdKnown = random() % 4 == 0;
        calculate(i, r, choices);
    }
    return 0;
}
