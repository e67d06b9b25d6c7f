#include "engine/errors.h"
#include "engine/stats/prob.h"
#include "engine/stats/runcontrol.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/errortexts.h"
#include "engine/texts/numtext.h"
#include "tests/engine/inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace meandiff {
namespace {

const TestChoices tTwoSided{0.05, true, false};
const TestChoices tOneSided{0.05, false, false};
const TestChoices zTwoSided{0.05, true, true};
const TestChoices zOneSided{0.05, false, true};
const TestChoices zOneSidedAt01{0.01, false, true};

// Marks every field a run may write, so that a test can tell which ones it did write.
TestRecord withSentinels(TestRecord r) {
    r.PooledSd = r.Var1 = r.Var2 = r.ZValue = r.FValue = r.TValue = r.DegFree = -7;
    r.ProbT = r.ProbF = r.SigLevelValue = r.FTestLevel = -7;
    r.FDegFree1 = r.FDegFree2 = -7;
    r.TestMode = static_cast<TestKind>(-7);
    r.EqualVariance = true;
    r.VarianceVerdict = r.NullVerdict = "old";
    return r;
}

// The names of the fields that differ from their sentinel, in record order.
std::string writtenFields(const TestRecord& r) {
    std::string out;
    auto mark = [&out](bool written, const char* name) {
        if (written)
            out += out.empty() ? name : std::string(" ") + name;
    };
    mark(r.PooledSd != -7, "PooledSd");
    mark(r.Var1 != -7, "Var1");
    mark(r.Var2 != -7, "Var2");
    mark(r.ZValue != -7, "ZValue");
    mark(r.FValue != -7, "FValue");
    mark(!r.EqualVariance, "EqualVariance");
    mark(r.TValue != -7, "TValue");
    mark(r.DegFree != -7, "DegFree");
    mark(r.FDegFree1 != -7, "FDegFree1");
    mark(r.FDegFree2 != -7, "FDegFree2");
    mark(r.ProbT != -7, "ProbT");
    mark(r.ProbF != -7, "ProbF");
    mark(r.SigLevelValue != -7, "SigLevelValue");
    mark(r.FTestLevel != -7, "FTestLevel");
    mark(r.VarianceVerdict != "old", "VarianceVerdict");
    mark(r.NullVerdict != "old", "NullVerdict");
    mark(r.TestMode != static_cast<TestKind>(-7), "TestMode");
    return out;
}

// That a value agrees with a worked example to every digit it shows: within half a unit of its
// last decimal place.
void expectDigits(double value, const std::string& shown, const char* row, const char* what) {
    const std::size_t point = shown.find('.');
    const int places = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
    EXPECT_NEAR(value, std::stod(shown), 0.5 * std::pow(10.0, -places)) << row << ": " << what;
}

// The worked examples, each value with the digits the example gives (textbook worked values to four
// or seven places; the README's example and the window's texts to fifteen digits). A z test writes
// the variances but none of the F-test's other fields, nor the degrees of freedom.
TEST(RunTest, WorkedExamples) {
    struct Row {
        const char* name;
        TestRecord inputs;
        TestChoices choices;
        TestKind mode;
        const char* f; // and the rest of the F-test's fields: for the t tests only
        std::int32_t fDegFree1, fDegFree2;
        const char* probF;
        const char* statistic; // TValue, or ZValue for the z test
        const char* degFree;
        const char* probT;
        const char* verdict;
        // The pooled SD, sqrt(((n1 - 1) s1^2 + (n2 - 1) s2^2) / (n1 + n2 - 2)), of the pooled test:
        // to 15 digits by Python's decimal module at 30 digits.
        const char* pooledSd = nullptr;
    };
    const Row rows[] = {
        {"pooled", inputs(10, 5, 2, 12, 4, 3), tTwoSided, TestKind::Pooled, "2.25", 11, 9, "0.1168",
         "0.8989331", "20", "0.3794", NotRejectedText, "2.59807621135332"},
        {"pooled, the README's example", inputs(9, 48, 6, 11, 41, 5), tTwoSided, TestKind::Pooled, "1.44", 8,
         10, "0.289119731701092", "2.84869369397304", "18", "0.0106616676096133", RejectedText,
         "5.46707315561891"},
        {"Welch", inputs(10, 10, 1, 10, 12, 4), tTwoSided, TestKind::Welch, "16", 9, 9, "0.0001619",
         "1.53392997769474", "10.1206225680934", "0.1561", NotRejectedText},
        {"Welch, one-sided", inputs(10, 10, 1, 10, 12, 4), tOneSided, TestKind::Welch, "16", 9, 9,
         "0.0001619", "1.53392997769474", "10.1206225680934", "0.07803", NotRejectedText},
        {"z", inputs(25, 52, 10, 25, 47, 10), zTwoSided, TestKind::Z, nullptr, 0, 0, nullptr,
         "1.76776695296637", nullptr, "0.07710", NotRejectedText},
        {"z, one-sided", inputs(25, 52, 10, 25, 47, 10), zOneSided, TestKind::Z, nullptr, 0, 0, nullptr,
         "1.76776695296637", nullptr, "0.0385499358717709", RejectedText},
        {"z, one-sided at 0.01", inputs(25, 52, 10, 25, 47, 10), zOneSidedAt01, TestKind::Z, nullptr, 0, 0,
         nullptr, "1.76776695296637", nullptr, "0.0385499358717709", NotRejectedText},
    };
    for (const Row& row : rows) {
        TestRecord r = withSentinels(row.inputs);
        ASSERT_EQ(RunTest(r, row.choices), RunOutcome::Completed) << row.name;
        EXPECT_EQ(r.TestMode, row.mode) << row.name;
        EXPECT_EQ(r.SigLevelValue, row.choices.level) << row.name;
        expectDigits(row.mode == TestKind::Z ? r.ZValue : r.TValue, row.statistic, row.name, "statistic");
        expectDigits(r.ProbT, row.probT, row.name, "ProbT");
        EXPECT_EQ(r.NullVerdict, row.verdict) << row.name;
        if (row.mode == TestKind::Z) {
            EXPECT_EQ(writtenFields(r),
                      "Var1 Var2 ZValue ProbT SigLevelValue FTestLevel NullVerdict TestMode")
                << row.name;
            continue;
        }
        expectDigits(r.FValue, row.f, row.name, "FValue");
        EXPECT_EQ(r.FDegFree1, row.fDegFree1) << row.name;
        EXPECT_EQ(r.FDegFree2, row.fDegFree2) << row.name;
        expectDigits(r.ProbF, row.probF, row.name, "ProbF");
        expectDigits(r.DegFree, row.degFree, row.name, "DegFree");
        const bool pooled = row.mode == TestKind::Pooled;
        EXPECT_EQ(r.EqualVariance, pooled) << row.name;
        if (pooled)
            expectDigits(r.PooledSd, row.pooledSd, row.name, "PooledSd");
        EXPECT_EQ(r.VarianceVerdict,
                  pooled ? "等分散の仮定は棄却されませんでした。" : "等分散の仮定は棄却されました。")
            << row.name;
    }
}

TEST(RunTest, ResultsDoNotDependOnTheOrderOfTheMeansAndTheSides) {
    const TestRecord cases[] = {inputs(10, 5, 2, 12, 4, 3), inputs(10, 10, 1, 10, 12, 4),
                                inputs(25, 52, 10, 25, 47, 10), inputs(7, -3.5, 1.25, 30, 2.75, 0.5)};
    for (const TestChoices& base : {tTwoSided, zTwoSided}) {
        for (const TestRecord& c : cases) {
            TestRecord two = c, one = c, swapped = c;
            std::swap(swapped.Mean1, swapped.Mean2);
            RunTest(two, base);
            RunTest(one, {base.level, false, base.sdKnown});
            RunTest(swapped, base);
            EXPECT_EQ(two.ProbT, 2 * one.ProbT) << c.Count1 << "/" << c.Count2;
            EXPECT_EQ(two.ProbT, swapped.ProbT) << c.Count1 << "/" << c.Count2;
            EXPECT_EQ(two.TValue, swapped.TValue);
            EXPECT_EQ(two.ZValue, swapped.ZValue);
        }
    }
}

TEST(RunTest, GuardRefusesSmallSizesWritingNothing) {
    for (auto [n1, n2] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {0, 0}, {-2147483647 - 1, 1}}) {
        const TestRecord before = withSentinels(inputs(n1, 1, 1, n2, 2, 1));
        TestRecord r = before;
        EXPECT_EQ(RunTest(r, tTwoSided), RunOutcome::GuardRefused);
        EXPECT_EQ(writtenFields(r), "") << n1 << "/" << n2;
    }
}

struct Failure {
    const char* name;
    TestRecord record;
    TestChoices choices;
    const char* text;
    const char* written; // the fields stored before the failing step
};

TEST(RunTest, StopsAtTheFailingStepKeepingEarlierStores) {
    const char* divide = "0 による浮動小数点数除算";
    const char* invalid = "不正な浮動小数点数演算命令";
    const char* overflow = "浮動小数点数のオーバーフロー";
    const Failure rows[] = {
        {"z, zero SDs, means differ", inputs(5, 1, 0, 5, 2, 0), zTwoSided, divide,
         "Var1 Var2 SigLevelValue FTestLevel TestMode"},
        {"z, zero SDs, equal means", inputs(5, 1, 0, 5, 1, 0), zTwoSided, invalid,
         "Var1 Var2 SigLevelValue FTestLevel TestMode"},
        {"z beyond NormalProb", inputs(25, 1000, 1, 25, 0, 1), zTwoSided, overflow,
         "Var1 Var2 ZValue SigLevelValue FTestLevel TestMode"},
        {"one SD zero", inputs(5, 1, 0, 5, 2, 3), tTwoSided, divide, "Var1 Var2 SigLevelValue FTestLevel"},
        {"other SD zero", inputs(5, 1, 3, 5, 2, 0), tTwoSided, divide, "Var1 Var2 SigLevelValue FTestLevel"},
        {"both SDs zero", inputs(5, 1, 0, 5, 2, 0), tTwoSided, invalid, "Var1 Var2 SigLevelValue FTestLevel"},
        {"denominator sample of size 1", inputs(8, 1, 3, 1, 2, 2), tTwoSided, divide,
         "Var1 Var2 FValue FDegFree1 FDegFree2 SigLevelValue FTestLevel"},
        {"both sizes 1", inputs(1, 1, 3, 1, 2, 2), tTwoSided, invalid,
         "Var1 Var2 FValue FDegFree1 FDegFree2 SigLevelValue FTestLevel"},
        {"Sd1 squared past double", inputs(5, 1, 2e154, 5, 2, 1), tTwoSided, overflow,
         "SigLevelValue FTestLevel"},
        {"Sd2 squared past double", inputs(5, 1, 1, 5, 2, -2e154), zTwoSided, overflow,
         "Var1 SigLevelValue FTestLevel"},
        {"F ratio past double", inputs(5, 1, 1e150, 5, 2, 1e-150), tTwoSided, overflow,
         "Var1 Var2 SigLevelValue FTestLevel"},
    };
    for (const auto& row : rows) {
        TestRecord r = withSentinels(row.record);
        try {
            RunTest(r, row.choices);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(ErrorText(e), row.text) << row.name;
        }
        EXPECT_EQ(writtenFields(r), row.written) << row.name;
    }
}

TEST(RunTest, SizeOneInTheNumeratorRunsThePooledTest) {
    TestRecord r = inputs(1, 0, 3, 8, 1, 2);
    RunTest(r, tTwoSided);
    EXPECT_EQ(r.FValue, 2.25);
    EXPECT_EQ(r.FDegFree1, 0);
    EXPECT_EQ(r.FDegFree2, 7);
    EXPECT_EQ(r.ProbF, 1);
    EXPECT_EQ(r.TestMode, TestKind::Pooled);
    EXPECT_EQ(r.PooledSd, 2);
    EXPECT_EQ(r.DegFree, 7);
}

TEST(RunTest, EdgeOutcomes) {
    TestRecord equalMeans = inputs(10, 3, 2, 12, 3, 2);
    RunTest(equalMeans, tTwoSided);
    EXPECT_EQ(equalMeans.TValue, 0);
    EXPECT_EQ(equalMeans.ProbT, 1);
    EXPECT_EQ(equalMeans.NullVerdict, NotRejectedText);
    // On equal SDs sample 2 is the numerator.
    EXPECT_EQ(equalMeans.FValue, 1);
    EXPECT_EQ(equalMeans.FDegFree1, 11);
    EXPECT_EQ(equalMeans.FDegFree2, 9);

    TestRecord negative = inputs(10, 5, -2, 12, 4, -3), positive = inputs(10, 5, 2, 12, 4, 3);
    RunTest(negative, tTwoSided);
    RunTest(positive, tTwoSided);
    EXPECT_EQ(negative.ProbT, positive.ProbT);
    EXPECT_EQ(negative.Var1, 4);

    TestRecord z = inputs(25, 3, 10, 25, 3, 10);
    RunTest(z, zOneSided);
    EXPECT_EQ(z.ZValue, 0);
    EXPECT_EQ(z.ProbT, 0.5);
}

// TProb takes the Welch degrees of freedom rounded to the nearest whole number, a fraction of exactly
// one half going to the even neighbour; DegFree keeps the fraction.
TEST(RunTest, WelchDegreesOfFreedomRoundToNearest) {
    const struct {
        TestRecord record;
        double degFree;
        std::int32_t whole;
    } rows[] = {
        {inputs(6, 1, 1, 21, 0, 7), 22.5, 22},
        {inputs(10, 1, 1, 12, 0, 4), 12.625077591558, 13},
    };
    for (auto row : rows) {
        RunTest(row.record, tTwoSided);
        const TestRecord& r = row.record;
        ASSERT_EQ(r.TestMode, TestKind::Welch);
        EXPECT_EQ(FloatToStr(r.DegFree, ProgramFormat), FloatToStr(row.degFree, ProgramFormat));
        EXPECT_EQ(r.ProbT, static_cast<double>(2 * static_cast<double>(0.5L - TProb(row.whole, r.TValue))))
            << row.degFree;
    }
}

struct Edge {
    const char* name;
    TestRecord record;
    TestKind mode;
    const char* probF; // the texts the window shows
    const char* degFree;
    const char* probT;
    const char* verdict;
};

// Where a comparison, a level or a cap decides the outcome, each row sits on the edge it names.
TEST(RunTest, DecidesAtTheEdges) {
    const Edge rows[] = {
        // TProb would pass 0.5 by rounding here; capped, p is 0 and not a tiny negative number.
        {"p of a huge t", inputs(5, 492.5, 1, 5, 0, 1), TestKind::Pooled, "0.5", "8", "0", RejectedText},
        // Likewise FProb would pass 1: ProbF is 0.
        {"ProbF of a huge F", inputs(2, 1, 691, 9, 0, 1), TestKind::Welch, "0", "1.00000093081093",
         "0.998697084153952", NotRejectedText},
        // F = 39 with (2, 2) degrees of freedom gives ProbF exactly 0.025, which rejects equal variances.
        {"ProbF equal to 0.025", inputs(3, 1, 6.244997998398398, 3, 0, 1), TestKind::Welch, "0.025",
         "2.10249671484888", "0.809882724842657", NotRejectedText},
        // The F-test's level is 0.025, not the level of the test on the means.
        {"ProbF between 0.025 and 0.05", inputs(10, 1, 1, 10, 0, 1.9), TestKind::Pooled, "0.0347104842737607",
         "18", "0.158070990482939", NotRejectedText},
        // t is the two-sided 5 % point of t(2) to the last bit: p equals the level and rejects.
        {"p equal to the level", inputs(2, 4.3026527297494637, 1, 2, 0, 1), TestKind::Pooled, "0.5", "2",
         "0.05", RejectedText},
    };
    for (const Edge& row : rows) {
        TestRecord r = row.record;
        RunTest(r, tTwoSided);
        EXPECT_EQ(r.TestMode, row.mode) << row.name;
        EXPECT_EQ(FloatToStr(r.ProbF, ProgramFormat), row.probF) << row.name;
        EXPECT_EQ(FloatToStr(r.DegFree, ProgramFormat), row.degFree) << row.name;
        EXPECT_EQ(FloatToStr(r.ProbT, ProgramFormat), row.probT) << row.name;
        EXPECT_EQ(r.NullVerdict, row.verdict) << row.name;
    }
}

TEST(RunTest, LaterModesKeepTheFieldsTheyDoNotWrite) {
    TestRecord r = inputs(10, 5, 2, 12, 4, 3);
    RunTest(r, tTwoSided);
    const TestRecord pooled = r;
    RunTest(r, zTwoSided);
    EXPECT_EQ(r.TestMode, TestKind::Z);
    EXPECT_EQ(r.FValue, pooled.FValue);
    EXPECT_EQ(r.ProbF, pooled.ProbF);
    EXPECT_EQ(r.TValue, pooled.TValue);
    EXPECT_EQ(r.DegFree, pooled.DegFree);
    EXPECT_EQ(r.PooledSd, pooled.PooledSd);
    EXPECT_EQ(r.VarianceVerdict, pooled.VarianceVerdict);
    EXPECT_NE(r.ProbT, pooled.ProbT);

    r.Mean1 = 10, r.Sd1 = 1, r.Count2 = 10, r.Mean2 = 12, r.Sd2 = 4;
    RunTest(r, tTwoSided);
    EXPECT_EQ(r.TestMode, TestKind::Welch);
    EXPECT_EQ(r.PooledSd, pooled.PooledSd);
}

// Sizes whose sum passes 2^31 + 1 cannot give 32-bit degrees of freedom: the run stops with an
// error where they are needed, while the z test, which needs none, still runs. At the very limit
// the pooled test still completes. (One test: that run alone sums a billion terms of F.)
TEST(RunTest, HugeSizesStopWhereTheDegreesOfFreedomOverflow) {
    const std::int32_t big = 2147483647;
    TestRecord z = inputs(big, 0.001, 1, big, 0, 1);
    EXPECT_EQ(RunTest(z, zTwoSided), RunOutcome::Completed);

    TestRecord limit = inputs(big, 1000, 1, 2, 0, 1);
    EXPECT_EQ(RunTest(limit, tTwoSided), RunOutcome::Completed);
    EXPECT_EQ(limit.TestMode, TestKind::Pooled);
    EXPECT_EQ(limit.DegFree, 2147483647.0);

    const std::string overflow = "自由度が整数の範囲を超えています";
    TestRecord pooled = withSentinels(inputs(big, 1, 1, 3, 0, 1));
    try {
        RunTest(pooled, tTwoSided);
        ADD_FAILURE() << "pooled: no error";
    } catch (const EIntOverflow& e) {
        EXPECT_EQ(ErrorText(e), overflow);
    }
    EXPECT_EQ(writtenFields(pooled),
              "Var1 Var2 FValue FDegFree1 FDegFree2 ProbF SigLevelValue FTestLevel VarianceVerdict TestMode");

    // Welch degrees of freedom of about 2147487940: past the range only once rounded for TProb.
    TestRecord welch = withSentinels(inputs(big, 1, 1, big - 1, 0, 1000));
    try {
        RunTest(welch, tTwoSided);
        ADD_FAILURE() << "welch: no error";
    } catch (const EIntOverflow& e) {
        EXPECT_EQ(ErrorText(e), overflow);
    }
    EXPECT_EQ(welch.TestMode, TestKind::Welch);
    EXPECT_GT(welch.DegFree, 2147483647.0);
    EXPECT_EQ(welch.ProbT, -7);
}

// The progress bar over whole runs: the F sum, then the t sum of the test the F-test chose, which
// may be shorter than the one expected at first (Welch) or skip terms that cannot change it. Seen at
// every change of the progress, the bar starts at 0, never moves back, and reaches its end once, at
// the very end of the run.
TEST(RunTest, ProgressBarRunsToItsEndOnce) {
    struct Row {
        const char* name;
        TestRecord inputs;
        TestKind testMode;
        bool skips;
    };
    const Row rows[] = {
        {"pooled, every term", inputs(150001, 0.001, 1, 200001, 0, 1.001), TestKind::Pooled, false},
        {"welch, shorter t sum", inputs(150001, 0.001, 1, 200001, 0, 1.5), TestKind::Welch, false},
        {"welch, t sum stops early", inputs(150001, 3, 1, 200001, 0, 3), TestKind::Welch, true},
    };
    for (const Row& row : rows) {
        RunControl control;
        std::vector<int> bar;
        control.onProgress(
            [&] { bar.push_back(progressPermille(control.termsDone(), control.termsToDo())); });
        TestRecord r = row.inputs;
        ASSERT_EQ(RunTest(r, tTwoSided, &control), RunOutcome::Completed) << row.name;
        EXPECT_EQ(r.TestMode, row.testMode) << row.name;
        EXPECT_EQ(control.termsSkipped() > 0, row.skips) << row.name;
        ASSERT_FALSE(bar.empty()) << row.name;
        EXPECT_EQ(bar.front(), 0) << row.name;
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << row.name;
        EXPECT_EQ(bar.back(), 1000) << row.name;
        EXPECT_EQ(std::count(bar.begin(), bar.end(), 1000), 1) << row.name;
    }
    EXPECT_EQ(progressPermille(2000000000, 3000000000), 666); // no overflow at a billion terms
}

} // namespace
} // namespace meandiff
