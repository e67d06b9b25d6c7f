#include "batch/standard/standardanswers.h"
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace meandiff::batch {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// A reference table's rows (written by make_reference.py), each a map from its header's names to
// its fields.
std::vector<std::map<std::string, std::string>> readTable(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::vector<std::string>> table = records(text.str(), TableFormat::Csv);
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < table.size(); ++r) {
        const std::vector<std::string>& fields = table[r];
        EXPECT_EQ(fields.size(), table[0].size()) << "row " << r;
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t i = 0; i < table[0].size() && i < fields.size(); ++i)
            row[table[0][i]] = fields[i];
    }
    return rows;
}

// Within `relative`, and within one unit of the last place where the reference is subnormal.
void expectNear(std::optional<double> ours, double reference, double relative, const std::string& where) {
    ASSERT_TRUE(ours.has_value()) << where;
    EXPECT_LE(std::fabs(*ours - reference),
              relative * std::fabs(reference) + std::numeric_limits<double>::denorm_min())
        << where << ": " << *ours << " against " << reference;
}

RowInputs sds(std::int32_t n1, double sd1, std::int32_t n2, double sd2) {
    RowInputs row;
    row.n1 = n1;
    row.sd1 = sd1;
    row.n2 = n2;
    row.sd2 = sd2;
    return row;
}

// The variance-ratio tail against an independent quadrature at 40 digits (make_reference.py), from
// sizes of 2 to 2^31 - 1 in each working precision, from 0.5 (equal SDs) down to subnormal tails
// and for squares beyond the double range.
TEST(StandardAnswers, ProbFExactAgreesWithTheQuadratureAtEverySize) {
    const auto rows = readTable(PROB_F_REFERENCE);
    ASSERT_FALSE(rows.empty());
    for (const auto& r : rows) {
        const RowInputs row =
            sds(std::stoi(r.at("n1")), number(r.at("sd1")), std::stoi(r.at("n2")), number(r.at("sd2")));
        expectNear(ProbFExact(row), number(r.at("exp_prob_f_exact")), 1e-13, r.at("id"));
    }
}

// At one degree of freedom the t tail has the closed form arctan(1/t)/pi, so that the one-sided p of
// t and of 1/t add up to 1/2: a pooled test of sizes 2 and 1 with SDs 1 has se sqrt(1.5), and a
// difference of sqrt(1.5) t gives the statistic t.
TEST(StandardAnswers, PExactAtOneDegreeOfFreedomMeetsTheClosedForm) {
    for (const double t : {4e-5, 1e-3, 0.3, 1.0}) {
        auto oneSided = [](double statistic) {
            RowInputs row = sds(2, 1, 1, 1);
            row.mean1 = statistic * std::sqrt(1.5);
            row.twoSided = false;
            return ComputeStandardAnswers(row, TestKind::Pooled, std::nullopt).pExact.value();
        };
        EXPECT_NEAR(oneSided(t) + oneSided(1 / t), 0.5, 4e-16) << "t " << t;
    }
}

// Scaling both means and both SDs by 2^k changes no p, df, F tail or g, and scales diff, se and the
// interval by exactly 2^k, also where the squares of the SDs leave the double range (2^±600) and
// where they would lose digits as subnormals (2^-540).
TEST(StandardAnswers, ScalingMeansAndSdsByAPowerOfTwoScalesTheAnswersExactly) {
    struct Case {
        const char* name;
        RowInputs row;
    };
    const Case cases[] = {
        {"pooled", {9, 48, 6, 11, 41, 5, false, 0.05, true, {}}},
        {"welch, one-sided", {10, 10, 1, 10, 12, 4, false, 0.01, false, {}}},
        {"welch, one SD zero", {12, 3.1, 0, 12, 2.9, 0.4, false, 0.05, true, {}}},
        {"z, one-sided", {25, 52, 10, 25, 47, 10, true, 0.05, false, {}}},
        {"pooled, greater, away from the difference",
         {9, 41, 6, 11, 48, 5, false, 0.05, false, Side::Greater}},
        {"z, less, away from the difference", {25, 52, 10, 25, 47, 10, true, 0.05, false, Side::Less}},
    };
    for (const Case& c : cases) {
        const std::optional<double> baseF = ProbFExact(c.row);
        const std::optional<TestKind> test = ChooseTest(c.row, TestChoice::Auto, baseF);
        const StandardAnswers base = ComputeStandardAnswers(c.row, test, baseF);
        for (const int k : {-600, -540, 500, 600}) {
            RowInputs row = c.row;
            for (double* v : {&row.mean1, &row.sd1, &row.mean2, &row.sd2})
                *v = std::ldexp(*v, k);
            const std::optional<double> f = ProbFExact(row);
            const StandardAnswers a = ComputeStandardAnswers(row, ChooseTest(row, TestChoice::Auto, f), f);
            const std::string where = std::string(c.name) + ", 2^" + std::to_string(k);
            auto scaled = [k](std::optional<double> v) { return v ? std::optional(std::ldexp(*v, k)) : v; };
            EXPECT_EQ(a.diff, scaled(base.diff)) << where;
            EXPECT_EQ(a.se, scaled(base.se)) << where;
            EXPECT_EQ(a.ciLow, scaled(base.ciLow)) << where;
            EXPECT_EQ(a.ciHigh, scaled(base.ciHigh)) << where;
            EXPECT_EQ(a.dfExact, base.dfExact) << where;
            EXPECT_EQ(a.pExact, base.pExact) << where;
            EXPECT_EQ(a.probFExact, base.probFExact) << where;
            EXPECT_EQ(a.hedgesG, base.hedgesG) << where;
            EXPECT_TRUE(a.se && a.ciLow && a.ciHigh && a.pExact) << where;
        }
    }
}

// On generated rows of every kind, a one-sided interval is open on the side away from the observed
// difference and excludes 0 exactly when p_exact is below the level; a two-sided one is finite and
// does so exactly when p_exact is.
TEST(StandardAnswers, IntervalAndPExactAlwaysAgreeOnTheVerdict) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::int32_t> size(2, 60);
    std::uniform_real_distribution<double> mean(-3, 3), sd(0.1, 4);
    std::bernoulli_distribution coin(0.5);
    for (int i = 0; i < 4000; ++i) {
        RowInputs row;
        row.n1 = size(random);
        row.mean1 = mean(random);
        row.sd1 = sd(random);
        row.n2 = size(random);
        row.mean2 = mean(random) / 4;
        row.sd2 = sd(random);
        row.knownSd = coin(random);
        row.level = coin(random) ? 0.05 : 0.01;
        row.twoSided = coin(random);
        const std::optional<double> f = ProbFExact(row);
        const StandardAnswers a = ComputeStandardAnswers(row, ChooseTest(row, TestChoice::Auto, f), f);
        ASSERT_TRUE(a.ciLow && a.ciHigh && a.pExact && a.diff);
        const std::string where = "row " + std::to_string(i) + ": diff " + std::to_string(*a.diff) + ", p " +
                                  std::to_string(*a.pExact);
        const bool excludesZero = *a.ciLow > 0 || *a.ciHigh < 0;
        if (row.twoSided) {
            EXPECT_TRUE(std::isfinite(*a.ciLow) && std::isfinite(*a.ciHigh)) << where;
        } else if (*a.diff >= 0) {
            EXPECT_EQ(*a.ciHigh, Inf) << where;
            EXPECT_LT(*a.ciLow, *a.diff) << where;
        } else {
            EXPECT_EQ(*a.ciLow, -Inf) << where;
            EXPECT_GT(*a.ciHigh, *a.diff) << where;
        }
        if (std::fabs(*a.pExact - row.level) > 1e-12) { // a tie at the level is decided by rounding
            EXPECT_EQ(excludesZero, *a.pExact < row.level) << where;
        }
    }
}

} // namespace
} // namespace meandiff::batch
