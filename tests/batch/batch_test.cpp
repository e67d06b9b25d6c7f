#include "batch/batch.h"
#include "engine/resulttexts.h"
#include "engine/testprocedure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace meandiff::batch {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runBatch(args, in, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        l.push_back(line);
    return l;
}

const std::string Header =
    "id,n1,mean1,sd1,n2,mean2,sd2,known_sd,sided,test,f,prob_f,statistic,df,p,verdict,error";

// Every mode, every kind of error row, and CSV quoting, through standard input.
TEST(Batch, RunsEveryRowAndReportsEachErrorAsTheWindowWould) {
    const Outcome r = run({}, "id,n1,mean1,sd1,n2,mean2,sd2,known_sd,sided\r\n"
                              "\"Smith, \"\"A\"\"\",9,48,6,11,41,5,0,2\r\n"
                              "welch,10,10,1,10,12,4,,\r\n"
                              "z,25,52,10,25,47,10,1,1\r\n"
                              "\"two\nlines\",abc,1,1,5,1,1,0,2\r\n"
                              "huge,5,1e400,1,5,1,1,0,2\r\n"
                              "guard,0,1,1,5,1,1,0,2\r\n"
                              "zero,5,1,0,5,2,0,1,2\r\n"
                              "flag,5,1,1,5,2,1,yes,2\r\n"
                              "short,1,2\r\n");
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> expected{
        Header,
        "\"Smith, \"\"A\"\"\",9,48,6,11,41,5,0,2,pooled,1.44,0.289119731701092,2.84869369397304,18,"
        "0.0106616676096133,rejected,",
        "welch,10,10,1,10,12,4,,,welch,16,0.000161879051741576,1.53392997769474,10.1206225680934,"
        "0.156054478872832,not rejected,",
        "z,25,52,10,25,47,10,1,1,z,,,1.76776695296637,,0.0385499358717709,rejected,",
        "\"two",
        "lines\",abc,1,1,5,1,1,0,2,,,,,,,,'abc' は整数ではありません",
        "huge,5,1e400,1,5,1,1,0,2,,,,,,,,浮動小数点数のオーバーフロー",
        "guard,0,1,1,5,1,1,0,2,,,,,,,,標本数が少なすぎます。",
        "zero,5,1,0,5,2,0,1,2,,,,,,,,0 による浮動小数点数除算.",
        "flag,5,1,1,5,2,1,yes,2,,,,,,,,\"known_sd must be 0 or 1, not 'yes'\"",
        "short,1,2,,,,,,,,,,,,,,row has 3 fields; the header has 9",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_EQ(r.err, "meandiff-batch: 9 rows, 3 done, 6 with errors\n");
}

// A row's numbers are the texts the window shows for the same inputs.
TEST(Batch, RowReproducesTheWindowsTexts) {
    TestRecord record;
    record.Count1 = 7, record.Mean1 = -3.5, record.Sd1 = 1.25, record.Count2 = 30, record.Mean2 = 2.75,
    record.Sd2 = 0.5;
    RunTest(record, {"0.01", false, false});
    const ResultTexts t = MakeResultTexts(record);

    const Outcome r =
        run({"--level=0.01", "--sided", "1"}, "n1,mean1,sd1,n2,mean2,sd2\n7,-3.5,1.25,30,2.75,0.5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).at(1), "7,-3.5,1.25,30,2.75,0.5,welch," + *t.FValueText + "," + *t.ProbFText +
                                      "," + t.TValueText + "," + *t.DegFreeText + "," + t.ProbTText +
                                      ",rejected,");
}

class BatchFiles : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("meandiff-batch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

TEST_F(BatchFiles, ReadsTsvByItsExtensionAndWritesTsv) {
    const Outcome r =
        run({write("t.tsv", "n1\tmean1\tsd1\tn2\tmean2\tsd2\tknown_sd\n25\t52\t10\t25\t47\t10\t1\n")});
    EXPECT_EQ(r.status, 0);
    TestRecord record;
    record.Count1 = record.Count2 = 25, record.Mean1 = 52, record.Mean2 = 47, record.Sd1 = record.Sd2 = 10;
    RunTest(record, {"0.05", true, true});
    EXPECT_EQ(lines(r.out).at(1), "25\t52\t10\t25\t47\t10\t1\tz\t\t\t1.76776695296637\t\t" +
                                      MakeResultTexts(record).ProbTText + "\tnot rejected\t");
    EXPECT_EQ(r.err, "meandiff-batch: 1 rows, 1 done, 0 with errors\n");
}

TEST_F(BatchFiles, UnusableInputWritesNothingAndExitsWith2) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{(dir / "missing.csv").string()}, "cannot open"},
        {{write("unknown.csv", "n1,mean1,sd1,n2,mean2,sd2,weight\n1,1,1,1,1,1,1\n")},
         "unknown column 'weight'"},
        {{write("required.csv", "n1,mean1,sd1,n2,mean2\n")}, "missing column(s): sd2"},
        {{write("twice.csv", "n1,n1,mean1,sd1,n2,mean2,sd2\n")}, "column 'n1' appears twice"},
        {{write("empty.csv", "")}, "no header row"},
        {{"--sided=3"}, "--sided must be 1 or 2"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& [args, message] : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.out, "") << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST(Batch, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: meandiff-batch"), std::string::npos);
    EXPECT_NE(help.out.find("使い方: meandiff-batch"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out, "1.2.0.10\n");
}

} // namespace
} // namespace meandiff::batch
