// A row's choices and the answers they ask for: missing values, levels and mu in any form, the t test
// of the standard answers, and the standard answers alone.
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace meandiff::batch {
namespace {

const std::string Six = "n1,mean1,sd1,n2,mean2,sd2";

// The answers' columns of a one-row table's output row, after its n input columns.
std::string answersOf(const std::vector<std::string>& args, const std::string& header,
                      const std::string& row) {
    const Outcome r = run(args, header + "\n" + row + "\n");
    const auto table = records(r.out, TableFormat::Csv);
    if (table.size() != 2)
        return "no row: " + r.err;
    const std::size_t inputs = records(header, TableFormat::Csv).at(0).size();
    std::string answers;
    for (std::size_t i = inputs; i < table[1].size(); ++i)
        answers += table[1][i] + "|";
    return answers;
}

// R writes a missing value NA, pandas NaN or nan where asked, spreadsheets #N/A and N/A: in an
// optional column each is the empty cell, which takes the default; in a required one, the row says
// which value is missing.
TEST(Choices, MissingValuesAreEmptyInOptionalColumnsAndNamedInRequiredOnes) {
    const std::string header = Six + ",known_sd,level,sided,alternative,mu";
    const std::string empty = answersOf({}, header, "9,48,6,11,41,5,,,,,");
    ASSERT_TRUE(contains(empty, "pooled|1.44|")) << empty;
    for (const char* missing : {"NA", "NaN", "nan", "N/A", "#N/A", " NA "}) {
        const std::string m(missing);
        EXPECT_EQ(answersOf({}, header, "9,48,6,11,41,5," + m + "," + m + "," + m + "," + m + "," + m), empty)
            << missing;
    }
    const struct {
        const char* row;
        const char* error;
    } required[] = {
        {"NA,48,6,11,41,5", "n1 is missing ('NA')"},      {"9,nan,6,11,41,5", "mean1 is missing ('nan')"},
        {"9,48,#N/A,11,41,5", "sd1 is missing ('#N/A')"}, {"9,48,6,,41,5", "n2 is missing"},
        {"9,48,6,11,  ,5", "mean2 is missing"},
    };
    for (const auto& c : required) {
        const Outcome r = run({}, Six + "\n" + c.row + "\n");
        EXPECT_EQ(r.status, 1) << c.row;
        EXPECT_EQ(field(records(r.out, TableFormat::Csv), 1, "error"), c.error) << c.row;
        EXPECT_EQ(field(records(r.out, TableFormat::Csv), 1, "diff"), "") << c.row;
    }
}

// A level is a number in any form: the window's answers where it is 0.05 or 0.01, the standard
// answers at any level between 0 and 1; mu states the difference under the null hypothesis, which
// only the standard answers test.
TEST(Choices, AnyLevelAndMuForTheStandardAnswersAndTheWindowsOnlyWhereItHasThem) {
    const std::string header = Six + ",level,mu";
    const std::string at05 = answersOf({}, header, "9,48,6,11,41,5,0.05,0");
    const std::string at01 = answersOf({}, header, "9,48,6,11,41,5,0.01,0");
    ASSERT_TRUE(contains(at05, "pooled|1.44|")) << at05;
    for (const char* level :
         {"0.050", ".05", "5e-2", "5E-2", " 0.05 ", "\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x95"})
        EXPECT_EQ(answersOf({}, header, "9,48,6,11,41,5," + std::string(level) + ",0"), at05) << level;
    EXPECT_EQ(answersOf({}, header, "9,48,6,11,41,5,0.0100,-0"), at01);
    std::string withComma = answersOf({"--decimal=,"}, header, "9,48,6,11,41,5,\"0,05\",0");
    std::replace(withComma.begin(), withComma.end(), ',', '.');
    EXPECT_EQ(withComma, at05);

    // At 0.1 and at mu 1: the window has no test, its columns are empty with the reason, and the
    // standard answers are R's t.test(var.equal = TRUE, conf.level = 0.9) and t.test(mu = 1).
    const auto table =
        records(run({}, header + "\n9,48,6,11,41,5,0.1,0\n9,48,6,11,41,5,0.05,1\n9,48,6,11,41,5,,\n", {}).out,
                TableFormat::Csv);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(field(table, 1, "test"), "");
    EXPECT_EQ(field(table, 1, "error"), "the window tests at the levels 0.05 and 0.01 only");
    EXPECT_EQ(field(table, 1, "p_exact"), field(table, 3, "p_exact"));
    EXPECT_NEAR(number(field(table, 1, "ci_low")), 2.7389433367287, 1e-12);
    EXPECT_EQ(field(table, 2, "error"), "the window tests a difference of 0 only (mu 0)");
    EXPECT_NEAR(number(field(table, 2, "p_exact")), 0.025169218260965902, 1e-15); // pt(-2.44, 18) * 2
    EXPECT_EQ(field(table, 2, "ci_low"), field(table, 3, "ci_low")); // the interval is of the difference
    EXPECT_EQ(field(table, 2, "verdict_exact"), "rejected");
    // --mu and --level set the defaults.
    EXPECT_EQ(answersOf({"--mu=1"}, header, "9,48,6,11,41,5,,"), answersOf({}, header, "9,48,6,11,41,5,,1"));
    EXPECT_EQ(answersOf({"--level=0.1"}, header, "9,48,6,11,41,5,,"),
              answersOf({}, header, "9,48,6,11,41,5,0.1,"));

    for (const char* level : {"0", "1", "1.5", "-0.05", "abc", "5%"}) {
        const std::string a = answersOf({}, header, "9,48,6,11,41,5," + std::string(level) + ",0");
        EXPECT_TRUE(contains(a, "level must be a number between 0 and 1, not '" + std::string(level) + "'"))
            << a;
    }
    EXPECT_TRUE(contains(answersOf({}, header, "9,48,6,11,41,5,,x"), "mu must be a number, not 'x'"));
    // With the window's answers alone, a row the window has no test for has no answers: an error.
    const Outcome windowOnly = run({"--window-only"}, header + "\n9,48,6,11,41,5,0.1,0\n");
    EXPECT_EQ(windowOnly.status, 1);
    EXPECT_TRUE(contains(windowOnly.err, "line 2: the window tests at the levels 0.05 and 0.01 only"))
        << windowOnly.err;
}

// --test chooses the t test of the standard answers, which test_exact names; the window's answers
// keep the window's own choice. Sizes 10 and 10, SDs 1 and 4: the variance-ratio test rejects equal
// variances, so auto is Welch (df 10.12) and pooled has df 18, as R's t.test(var.equal = TRUE).
TEST(Choices, TheTTestOfTheStandardAnswers) {
    const std::string table = Six + ",known_sd\n10,10,1,10,12,4,0\n9,48,6,11,41,5,0\n25,52,10,25,47,10,1\n";
    const struct {
        const char* option;
        const char* tests[3];
        const char* df;
    } cases[] = {
        {"--test=auto", {"welch", "pooled", "z"}, "10.120622568093385"},
        {"--test=welch", {"welch", "welch", "z"}, "10.120622568093385"},
        {"--test=pooled", {"pooled", "pooled", "z"}, "18"},
    };
    const auto windows = records(run({"--window-only"}, table).out, TableFormat::Csv);
    for (const auto& c : cases) {
        const auto out = records(run({c.option}, table).out, TableFormat::Csv);
        ASSERT_EQ(out.size(), 4u) << c.option;
        for (std::size_t row = 1; row <= 3; ++row) {
            EXPECT_EQ(field(out, row, "test_exact"), c.tests[row - 1]) << c.option << " row " << row;
            EXPECT_EQ(field(out, row, "test"), field(windows, row, "test")) << c.option;
            EXPECT_EQ(field(out, row, "p"), field(windows, row, "p")) << c.option;
        }
        EXPECT_EQ(field(out, 1, "df_exact"), c.df) << c.option;
    }
    EXPECT_NEAR(number(field(records(run({"--test=pooled"}, table).out, TableFormat::Csv), 1, "p_exact")),
                0.14243597812071729, 1e-15); // R: 2 * pt(-1.5339, 18)
    EXPECT_TRUE(contains(run({"--test=student"}, table).err, "--test must be auto, welch or pooled"));
}

// --standard-only leaves the window's answers out, and the standard columns are those of a full run
// byte for byte: on random rows, rows the window's run stops on, rows it has no test for and rows of
// large sizes.
TEST(Choices, TheStandardAnswersAloneAreThoseOfAFullRun) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> size(1, 60), big(0, 9), tenths(0, 200);
    std::string table = "id," + Six + ",known_sd,level,sided,alternative,mu\n";
    for (int i = 0; i < 3000; ++i) {
        const int n1 = big(random) == 0 ? 400000 + size(random) : size(random);
        table += std::to_string(i) + "," + std::to_string(n1) + "," + std::to_string(tenths(random) / 10.0) +
                 "," + std::to_string(tenths(random) / 10.0) + "," + std::to_string(size(random)) + "," +
                 std::to_string(tenths(random) / 10.0) + "," + std::to_string(tenths(random) / 10.0) + "," +
                 (i % 7 == 0 ? "1" : "0") + "," +
                 (i % 11 == 0  ? "0.1"
                  : i % 3 == 0 ? "0.01"
                               : "0.05") +
                 "," + (i % 2 ? "1" : "2") + "," + (i % 13 == 0 ? "greater" : "") + "," +
                 (i % 17 == 0 ? "0.5" : "") + "\n";
    }
    const Outcome full = run({}, table);
    const Outcome alone = run({"--standard-only"}, table);
    const auto fullRows = records(full.out, TableFormat::Csv),
               aloneRows = records(alone.out, TableFormat::Csv);
    ASSERT_EQ(fullRows.size(), 3001u);
    ASSERT_EQ(aloneRows.size(), fullRows.size());
    EXPECT_EQ(aloneRows[0].size(), fullRows[0].size() - 7); // test, f, prob_f, statistic, df, p, verdict
    EXPECT_EQ(field(aloneRows, 0, "error"), "error");
    long stopped = 0;
    for (std::size_t row = 1; row < fullRows.size(); ++row) {
        for (const char* name : {"diff", "se", "ci_low", "ci_high", "df_exact", "p_exact", "prob_f_exact",
                                 "hedges_g", "verdict_exact", "test_exact"})
            ASSERT_EQ(field(aloneRows, row, name), field(fullRows, row, name))
                << "row " << row << ": " << name;
        stopped += !field(fullRows, row, "error").empty() && field(fullRows, row, "test").empty();
    }
    EXPECT_GT(stopped, 100); // the table holds rows the window gives no answers for
    EXPECT_TRUE(contains(run({"--standard-only", "--window-only"}, table).err, "give one"));
}

// Options mean the same in either order; where two options say the same thing, --separator wins
// over --format.
TEST(Choices, OptionsInEitherOrderMeanTheSame) {
    const std::string semicolons = "n1;mean1;sd1;n2;mean2;sd2;level\n9;48.5;6;11;41;5;0.01\n";
    const std::string european = "n1;mean1;sd1;n2;mean2;sd2;level\n9;48,5;6;11;41;5;0,01\n";
    const std::string tabs = "n1\tmean1\tsd1\tn2\tmean2\tsd2\n9\t48\t6\t11\t41\t5\n";
    const struct {
        std::vector<std::string> a, b;
        std::string table;
        const char* answers; // a part of the output row
    } pairs[] = {
        {{"--separator=;"}, {"--format=csv"}, semicolons, "9;48.5;6;11;41;5;0.01;pooled;1.44;"},
        {{"--separator", ";"}, {"--format", "tsv"}, semicolons, "9;48.5;6;11;41;5;0.01;pooled;1.44;"},
        {{"--decimal=,"}, {"--separator=;"}, european, "9;48,5;6;11;41;5;0,01;pooled;1,44;"},
        {{"--format=tsv"}, {"--window-only"}, tabs, "9\t48\t6\t11\t41\t5\tpooled\t1.44\t"},
        {{"--level=0.01"}, {"--sided=1"}, Six + "\n9,48,6,11,41,5\n", "0.00533083380480663,rejected"},
        {{"--mu=0.5"}, {"--test=pooled"}, Six + "\n10,10,1,10,12,4\n", ",pooled\n"},
    };
    for (const auto& p : pairs) {
        std::vector<std::string> ab = p.a, ba = p.b;
        ab.insert(ab.end(), p.b.begin(), p.b.end());
        ba.insert(ba.end(), p.a.begin(), p.a.end());
        const Outcome first = run(ab, p.table), second = run(ba, p.table);
        EXPECT_EQ(first.out, second.out) << ab[0] << " " << ba[0];
        EXPECT_EQ(first.status, second.status) << ab[0];
        EXPECT_TRUE(contains(first.out, p.answers)) << ab[0] << ": " << first.out;
    }
}

} // namespace
} // namespace meandiff::batch
