#include "engine/texts/session.h"

#include "engine/texts/numtext.h"
#include "engine/texts/resulttexts.h"
#include "tests/engine/inputs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace meandiff {
namespace {

const WindowChoices TwoSided{"0.05", true, false};

// Each field checks by its own rule and writes its own input, and only that one: the sizes are
// integers, the rest reals. A refusal writes nothing and answers the message and the text to restore.
TEST(CheckField, EachFieldReadsByItsRuleIntoItsOwnInput) {
    struct Row {
        InputField field;
        const char* name;
        const char* refusedMessage; // for "1.5"
        double TestRecord::*real;
        std::int32_t TestRecord::*size;
    };
    const Row rows[] = {
        {InputField::NSamples1, "NSamples1", "'1.5' は整数ではありません", nullptr, &TestRecord::Count1},
        {InputField::NSamples2, "NSamples2", "'1.5' は整数ではありません", nullptr, &TestRecord::Count2},
        {InputField::Mean1Edit, "Mean1Edit", nullptr, &TestRecord::Mean1, nullptr},
        {InputField::Mean2Edit, "Mean2Edit", nullptr, &TestRecord::Mean2, nullptr},
        {InputField::Sd1Edit, "Sd1Edit", nullptr, &TestRecord::Sd1, nullptr},
        {InputField::Sd2Edit, "Sd2Edit", nullptr, &TestRecord::Sd2, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FieldName(row.field), row.name);
        EXPECT_EQ(FieldNamed(row.name), row.field) << row.name;

        const TestRecord before = inputs(3, 4, 5, 6, 7, 8);
        TestRecord r = before;
        const FieldCheck check = CheckField(r, row.field, "1.5", ProgramFormat);
        TestRecord expected = before;
        if (row.size) {
            EXPECT_FALSE(check.accepted) << row.name;
            EXPECT_EQ(check.message, row.refusedMessage) << row.name;
            EXPECT_EQ(check.restored, std::to_string(before.*row.size)) << row.name;
            EXPECT_EQ(check.refusal, ErrorKind::NotAnInteger) << row.name;
            EXPECT_TRUE(CheckField(r, row.field, " 12", ProgramFormat).accepted) << row.name;
            expected.*row.size = 12;
        } else {
            EXPECT_TRUE(check.accepted) << row.name;
            expected.*row.real = 1.5;
            const FieldCheck refused = CheckField(r, row.field, "x", ProgramFormat);
            EXPECT_FALSE(refused.accepted) << row.name;
            EXPECT_EQ(refused.message, "'x' は浮動小数点数ではありません") << row.name;
            EXPECT_EQ(refused.restored, "1.5") << row.name;
            EXPECT_EQ(refused.refusal, ErrorKind::NotANumber) << row.name;
            const FieldCheck beyond = CheckField(r, row.field, "1e400", ProgramFormat);
            EXPECT_EQ(beyond.message, "浮動小数点数のオーバーフロー") << row.name;
            EXPECT_EQ(beyond.refusal, ErrorKind::Overflow) << row.name;
        }
        EXPECT_EQ(r, expected) << row.name;
    }
    EXPECT_EQ(FieldNamed("Mean1"), std::nullopt);
    EXPECT_EQ(FieldNamed(""), std::nullopt);
}

// Every way a run ends, as the user reads it, and what the record keeps of it: a done or failed run
// is committed, a refused or cancelled one leaves the record as it was.
TEST(RunAndReport, AnswersEveryEndAndCommitsOnlyDoneAndFailedRuns) {
    TestRecord done = inputs(9, 48, 6, 11, 41, 5);
    RunReport report = RunAndReport(done, TwoSided, ProgramFormat);
    EXPECT_EQ(report.end, RunReport::End::Done);
    EXPECT_EQ(done.TestMode, TestKind::Pooled);
    EXPECT_EQ(report.results.ConclusionText, MakeResultTexts(done, ProgramFormat).ConclusionText);
    EXPECT_EQ(report.results.ProbTText, "0.0106616676096133"); // the pooled worked example's p
    EXPECT_EQ(done.SigLevelValue, 0.05);

    const TestRecord small = inputs(0, 1, 1, 5, 2, 1);
    TestRecord refused = small;
    report = RunAndReport(refused, TwoSided, ProgramFormat);
    EXPECT_EQ(report.end, RunReport::End::Refused);
    EXPECT_EQ(report.message, "標本数が少なすぎます。");
    EXPECT_EQ(report.error, std::nullopt);
    EXPECT_EQ(refused, small);

    // Both SDs zero: the F ratio is 0 / 0, after the level and the variances are stored.
    TestRecord failed = inputs(5, 1, 0, 5, 2, 0);
    report = RunAndReport(failed, TwoSided, ProgramFormat);
    EXPECT_EQ(report.end, RunReport::End::Failed);
    EXPECT_EQ(report.message, "不正な浮動小数点数演算命令.");
    EXPECT_EQ(report.error, ErrorKind::InvalidOp);
    EXPECT_EQ(failed.SigLevelValue, 0.05);
    EXPECT_EQ(failed.FTestLevel, 0.025);

    const TestRecord big = inputs(300001, 1, 1, 300001, 0, 1.001);
    TestRecord cancelled = big;
    RunControl control;
    control.cancel();
    report = RunAndReport(cancelled, TwoSided, ProgramFormat, &control);
    EXPECT_EQ(report.end, RunReport::End::Cancelled);
    EXPECT_EQ(cancelled, big);

    // A level text that is no number (never one of the window's items) stops the run before it
    // writes anything, with the conversion's message.
    const TestRecord plain = inputs(5, 1, 1, 5, 2, 1);
    TestRecord badLevel = plain;
    report = RunAndReport(badLevel, {"0,05", true, false}, ProgramFormat);
    EXPECT_EQ(report.end, RunReport::End::Failed);
    EXPECT_EQ(report.message, "'0,05' は浮動小数点数ではありません.");
    EXPECT_EQ(report.error, ErrorKind::NotANumber);
    EXPECT_EQ(badLevel, plain);
}

// The level items are the program's own texts: a user's "," does not make them unreadable, and the
// run writes its texts, and a field reads its entry, with the format passed.
TEST(RunAndReport, ReadsTheLevelWithAPointAndWritesInTheFormatPassed) {
    const NumberFormat comma = NumberFormat::WithSeparator(",");
    TestRecord r = inputs(25, 52, 10, 25, 47, 10);
    EXPECT_TRUE(CheckField(r, InputField::Mean1Edit, "52,5", comma).accepted);
    EXPECT_FALSE(CheckField(r, InputField::Mean2Edit, "47.5", comma).accepted);
    const RunReport report = RunAndReport(r, {"0.01", false, true}, comma);
    EXPECT_EQ(report.end, RunReport::End::Done);
    EXPECT_EQ(r.SigLevelValue, 0.01);
    EXPECT_EQ(r.Mean1, 52.5);
    EXPECT_EQ(report.results.TValueText, "1,94454364826301");
    EXPECT_NE(report.results.ConclusionText.find("有意水準 0,01 で"), std::string::npos);
}

// Each item lands in its own place of the report, whatever order the names come in.
TEST(SetReportItem, PutsEachNamedItemInItsPlace) {
    const char* names[] = {"Conclusion", "DegFree",   "ProbT",      "TValue",   "TLabel",
                           "ProbF",      "FValue",    "KindOfTest", "SigLevel", "Sd2",
                           "Mean2",      "NSamples2", "Sd1",        "Mean1",    "NSamples1"};
    ClipboardTexts named;
    for (const char* name : names)
        EXPECT_TRUE(SetReportItem(named, name, std::string("<") + name + ">")) << name;
    const ClipboardTexts expected{"<NSamples1>", "<Mean1>",    "<Sd1>",        "<NSamples2>", "<Mean2>",
                                  "<Sd2>",       "<SigLevel>", "<KindOfTest>", "<FValue>",    "<ProbF>",
                                  "<TLabel>",    "<TValue>",   "<ProbT>",      "<DegFree>",   "<Conclusion>"};
    EXPECT_EQ(MakeClipboardReport(named), MakeClipboardReport(expected));
    EXPECT_FALSE(SetReportItem(named, "NSamples1Edit", "x"));
    EXPECT_EQ(MakeClipboardReport(named), MakeClipboardReport(expected));
}

} // namespace
} // namespace meandiff
