#include "engine/stats/testprocedure.h"
#include "engine/texts/clipboardreport.h"
#include "engine/texts/resulttexts.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

// The report as a person would paste it: every byte, TABs and CR LF included. Before any run the
// results are empty yet keep their labels and TABs; after the pooled worked example the conclusion
// brings its own line breaks.
TEST(MakeClipboardReport, BeforeAndAfterThePooledWorkedExample) {
    ClipboardTexts start{
        "0", "0", "0", "0", "0", "0", "0.05", "両側検定", "", "", "ｔ値", "", "", "", "計算されていません。"};
    EXPECT_EQ(MakeClipboardReport(start), "標本数１\t0\r\n平均値１\t0\r\n標準偏差１\t0\r\n"
                                          "標本数２\t0\r\n平均値２\t0\r\n標準偏差２\t0\r\n"
                                          "有意水準\t0.05\r\n検定方法\t両側検定\r\n"
                                          "Ｆ値\t\r\n確率\t\r\nｔ値\t\r\n確率\t\r\n自由度\t\r\n"
                                          "結論\r\n計算されていません。\r\n");

    TestRecord r;
    r.Count1 = 9, r.Mean1 = 48, r.Sd1 = 6, r.Count2 = 11, r.Mean2 = 41, r.Sd2 = 5;
    RunTest(r, {0.05, true, false});
    const ResultTexts t = MakeResultTexts(r, ProgramFormat);
    ClipboardTexts pooled{"9",    "48",         "6",         "11",           "41",
                          "5",    "0.05",       "両側検定",  *t.FValueText,  *t.ProbFText,
                          "ｔ値", t.TValueText, t.ProbTText, *t.DegFreeText, t.ConclusionText};
    EXPECT_EQ(MakeClipboardReport(pooled), "標本数１\t9\r\n平均値１\t48\r\n標準偏差１\t6\r\n"
                                           "標本数２\t11\r\n平均値２\t41\r\n標準偏差２\t5\r\n"
                                           "有意水準\t0.05\r\n検定方法\t両側検定\r\n"
                                           "Ｆ値\t1.44\r\n確率\t0.289119731701092\r\n"
                                           "ｔ値\t2.84869369397304\r\n確率\t0.0106616676096133\r\n"
                                           "自由度\t18\r\n結論\r\n"
                                           "等分散の仮定は棄却されませんでした。\r\n"
                                           "帰無仮説は有意水準 0.05 で棄却されました。\r\n"
                                           "自由度 18 におけるＰの値は\r\n0.0106616676096133\r\nです。\r\n");
}

} // namespace
} // namespace meandiff
