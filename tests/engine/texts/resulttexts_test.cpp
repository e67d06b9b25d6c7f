/*
 * Checks how a finished test record becomes the texts shown to the user: the separate result
 * fields and the conclusion with its CR LF line breaks. One case runs the whole procedure first;
 * the others fill a record by hand, so that the test kind, degrees of freedom and p value can be
 * set without finding samples that produce them. The record's TestMode decides which fields are
 * written and which lines the conclusion has.
 */
#include "engine/stats/testprocedure.h"
#include "engine/texts/resulttexts.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

// Builds a record as a t-test would leave it, without running one. The variance verdict follows
// the mode: not rejected for Pooled, rejected otherwise. The figures need not agree with each
// other, since MakeResultTexts is only asked to word them.
TestRecord tRecord(TestKind mode, double degFree, double probT) {
    TestRecord r;
    r.TestMode = mode;
    r.FValue = 1.44;
    r.ProbF = 0.289119731701092;
    r.TValue = 2.84869369397304;
    r.DegFree = degFree;
    r.ProbT = probT;
    r.SigLevelValue = 0.05;
    r.VarianceVerdict =
        std::string(VarianceVerdictPrefix) + (mode == TestKind::Pooled ? NotRejectedText : RejectedText);
    r.NullVerdict = RejectedText;
    return r;
}

// The pooled test for sizes 9 and 11, means 48 and 41, SDs 6 and 5, run through the procedure:
// every digit of every text is fixed.
TEST(MakeResultTexts, PooledWorkedExampleFromTheProcedure) {
    TestRecord r;
    r.Count1 = 9, r.Mean1 = 48, r.Sd1 = 6, r.Count2 = 11, r.Mean2 = 41, r.Sd2 = 5;
    RunTest(r, {0.05, true, false});
    const ResultTexts t = MakeResultTexts(r, ProgramFormat);
    // F is the ratio of the squared SDs, 36 / 25 = 1.44, and the degrees of freedom below are 9 +
    // 11 - 2 = 18.
    EXPECT_EQ(t.FValueText, "1.44");
    EXPECT_EQ(t.ProbFText, "0.289119731701092");
    EXPECT_EQ(t.TValueText, "2.84869369397304");
    EXPECT_EQ(t.DegFreeText, "18");
    EXPECT_EQ(t.ProbTText, "0.0106616676096133");
    EXPECT_EQ(t.ConclusionText, "等分散の仮定は棄却されませんでした。\r\n"
                                "帰無仮説は有意水準 0.05 で棄却されました。\r\n"
                                "自由度 18 におけるＰの値は\r\n"
                                "0.0106616676096133\r\n"
                                "です。");
}

// Starting from a pooled record leaves F, its probability and the degrees of freedom filled in, so
// their missing texts show that the mode decides, not the stored values.
TEST(MakeResultTexts, ZTestWritesOnlyItsOwnTexts) {
    TestRecord r = tRecord(TestKind::Pooled, 18, 0.5);
    r.TestMode = TestKind::Z;
    r.ZValue = 1.76776695296637;
    r.ProbT = 0.0385499358717709;
    r.SigLevelValue = 0.01;
    r.NullVerdict = NotRejectedText;
    const ResultTexts t = MakeResultTexts(r, ProgramFormat);
    // An empty optional means "not written", which lets a caller keep what the field already
    // shows, as opposed to an empty string that would clear it.
    EXPECT_FALSE(t.FValueText);
    EXPECT_FALSE(t.ProbFText);
    EXPECT_FALSE(t.DegFreeText);
    // The statistic shares one text for both kinds of test; here it comes from ZValue, though
    // TValue still holds 2.84869369397304.
    EXPECT_EQ(t.TValueText, "1.76776695296637");
    EXPECT_EQ(t.ProbTText, "0.0385499358717709");
    EXPECT_EQ(t.ConclusionText, "帰無仮説は有意水準 0.01 で棄却されませんでした。\r\n"
                                "Ｐの値は\r\n"
                                "0.0385499358717709\r\n"
                                "です。");
}

struct DegFreeRow {
    double degFree;
    const char* field;
    const char* line3;
};

// Ties go to the even neighbour: 17.5 gives 18 but 16.5 gives 16. The field keeps the fraction,
// and 3e15 takes the exponent form in both places because it has 16 digits.
TEST(MakeResultTexts, DegreesOfFreedomShowTheirFractionButTheLineRoundsToEven) {
    const DegFreeRow rows[] = {
        {10.1206225680934, "10.1206225680934", "自由度 10 におけるＰの値は"},
        {17.5, "17.5", "自由度 18 におけるＰの値は"},
        {16.5, "16.5", "自由度 16 におけるＰの値は"},
        {3e15, "3E15", "自由度 3E15 におけるＰの値は"},
    };
    for (const auto& row : rows) {
        const ResultTexts t = MakeResultTexts(tRecord(TestKind::Welch, row.degFree, 0.2), ProgramFormat);
        EXPECT_EQ(t.DegFreeText, row.field);
        // The line breaks on both sides make this a match of the whole line, not of a part of it.
        EXPECT_NE(t.ConclusionText.find(std::string("\r\n") + row.line3 + "\r\n"), std::string::npos)
            << t.ConclusionText;
    }
}

TEST(MakeResultTexts, PValuesInBothForms) {
    const std::pair<double, const char*> rows[] = {
        {0.00001234, "1.234E-5"}, {0.0001, "0.0001"}, {1, "1"}, {0, "0"}};
    for (const auto& [p, text] : rows) {
        const ResultTexts t = MakeResultTexts(tRecord(TestKind::Pooled, 18, p), ProgramFormat);
        EXPECT_EQ(t.ProbTText, text);
        // Searching for a bare "0" or "1" would also match digits elsewhere, such as in the level
        // 0.05, so the text is anchored by the break before it and the closing line after it.
        EXPECT_NE(t.ConclusionText.find(std::string("\r\n") + text + "\r\nです。"), std::string::npos);
    }
}

} // namespace
} // namespace meandiff
