#include "batch/batch.h"
#include "batch/table.h"
#include "engine/stats/testprocedure.h"
#include "engine/texts/resulttexts.h"
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace meandiff::batch {
namespace {

const std::string Header =
    "id,n1,mean1,sd1,n2,mean2,sd2,known_sd,sided,test,f,prob_f,statistic,df,p,verdict,error";
// The window's answers for sizes 9 and 11, means 48 and 41, SDs 6 and 5, in CSV and TSV.
const std::string Worked = "pooled,1.44,0.289119731701092,2.84869369397304,18,0.0106616676096133,rejected,";
const std::string WorkedTsv =
    "pooled\t1.44\t0.289119731701092\t2.84869369397304\t18\t0.0106616676096133\trejected\t";
const std::string Answers = "test,f,prob_f,statistic,df,p,verdict,error";

// Every mode, every kind of error row, and CSV quoting, through standard input. The error column
// speaks the user's language: English words for the window's errors, or the window's own Japanese.
TEST(Batch, RunsEveryRowAndReportsEachErrorAsTheWindowWould) {
    const std::string table = "id,n1,mean1,sd1,n2,mean2,sd2,known_sd,sided\r\n"
                              "\"Smith, \"\"A\"\"\",9,48,6,11,41,5,0,2\r\n"
                              "welch,10,10,1,10,12,4,,\r\n"
                              "z,25,52,10,25,47,10,1,1\r\n"
                              "\"two\nlines\",abc,1,1,5,1,1,0,2\r\n"
                              "huge,5,1e400,1,5,1,1,0,2\r\n"
                              "guard,0,1,1,5,1,1,0,2\r\n"
                              "zero,5,1,0,5,2,0,1,2\r\n"
                              "flag,5,1,1,5,2,1,yes,2\r\n"
                              "short,1,2\r\n";
    const std::vector<std::string> done{
        Header,
        "\"Smith, \"\"A\"\"\",9,48,6,11,41,5,0,2," + Worked,
        "welch,10,10,1,10,12,4,,,welch,16,0.000161879051741576,1.53392997769474,10.1206225680934,"
        "0.156054478872832,not rejected,",
        "z,25,52,10,25,47,10,1,1,z,,,1.76776695296637,,0.0385499358717709,rejected,",
        "\"two",
    };
    const std::pair<Language, std::vector<std::string>> languages[] = {
        {Language::English,
         {"lines\",abc,1,1,5,1,1,0,2,,,,,,,,'abc' is not an integer",
          "huge,5,1e400,1,5,1,1,0,2,,,,,,,,'1e400' is beyond the range of numbers (floating-point overflow)",
          "guard,0,1,1,5,1,1,0,2,,,,,,,,the sample size is too small (below 1)",
          "zero,5,1,0,5,2,0,1,2,,,,,,,,floating-point division by zero",
          "flag,5,1,1,5,2,1,yes,2,,,,,,,,\"known_sd must be 0 or 1, not 'yes'\"",
          "short,1,2,,,,,,,,,,,,,,row has 3 fields; the header has 9"}},
        {Language::Japanese,
         {"lines\",abc,1,1,5,1,1,0,2,,,,,,,,'abc' は整数ではありません",
          "huge,5,1e400,1,5,1,1,0,2,,,,,,,,浮動小数点数のオーバーフロー",
          "guard,0,1,1,5,1,1,0,2,,,,,,,,標本数が少なすぎます。",
          "zero,5,1,0,5,2,0,1,2,,,,,,,,0 による浮動小数点数除算.",
          "flag,5,1,1,5,2,1,yes,2,,,,,,,,known_sd は 0 か 1 です ('yes' ではありません)",
          "short,1,2,,,,,,,,,,,,,,この行のフィールドは 3 個で、見出しは 9 個です"}},
    };
    for (const auto& [language, failed] : languages) {
        const Outcome r = run({"--window-only"}, table, {language});
        EXPECT_EQ(r.status, 1);
        // A table that came with CR LF goes out with CR LF.
        std::string withCrLf;
        for (const std::vector<std::string>* part : {&done, &failed})
            for (const std::string& line : *part)
                withCrLf += line + (line == "\"two" ? "\n" : "\r\n");
        EXPECT_EQ(r.out, withCrLf);
    }
    // Each row not done is named on standard error with its line, in the user's language.
    EXPECT_EQ(run({"--window-only"}, table).err,
              "meandiff-batch: line 5: 'abc' is not an integer\n"
              "meandiff-batch: line 7: '1e400' is beyond the range of numbers (floating-point overflow)\n"
              "meandiff-batch: line 8: the sample size is too small (below 1)\n"
              "meandiff-batch: line 9: floating-point division by zero\n"
              "meandiff-batch: line 10: known_sd must be 0 or 1, not 'yes'\n"
              "meandiff-batch: line 11: row has 3 fields; the header has 9\n"
              "meandiff-batch: 9 rows, 3 done, 6 with errors\n");
}

// A row's numbers are the texts the window shows for the same inputs.
TEST(Batch, RowReproducesTheWindowsTexts) {
    TestRecord record;
    record.Count1 = 7, record.Mean1 = -3.5, record.Sd1 = 1.25, record.Count2 = 30, record.Mean2 = 2.75,
    record.Sd2 = 0.5;
    RunTest(record, {0.01, false, false});
    const ResultTexts t = MakeResultTexts(record, ProgramFormat);

    const Outcome r = run({"--window-only", "--level=0.01", "--sided", "1"},
                          "n1,mean1,sd1,n2,mean2,sd2\n7,-3.5,1.25,30,2.75,0.5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).at(1), "7,-3.5,1.25,30,2.75,0.5,welch," + *t.FValueText + "," + *t.ProbFText +
                                      "," + t.TValueText + "," + *t.DegFreeText + "," + t.ProbTText +
                                      ",rejected,");
}

struct Table {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string output;
};

// Tables as spreadsheets, pandas and people write them: every column comes back unchanged and in
// order, with the answers after them.
TEST(Batch, ReadsEveryKindOfTableAndKeepsEveryColumn) {
    const std::string six = "n1,mean1,sd1,n2,mean2,sd2";
    const Table rows[] = {
        {"spaces after the commas",
         {},
         "n1, mean1, sd1, n2, mean2, sd2\n9, 48, 6, 11, 41, 5\n",
         "n1, mean1, sd1, n2, mean2, sd2," + Answers + "\n9, 48, 6, 11, 41, 5," + Worked + "\n"},
        {"names in any case and other columns kept, pandas' index and a trailing comma",
         {},
         ",Study, N1 ,Mean1,SD1,n2,mean2,sd2,\n0,a,9,48,6,11,41,5,\n",
         ",Study, N1 ,Mean1,SD1,n2,mean2,sd2,," + Answers + "\n0,a,9,48,6,11,41,5,," + Worked + "\n"},
        {"level 0.1, which the window has no test for",
         {},
         six + ",level\n9,48,6,11,41,5,0.1\n",
         six + ",level," + Answers +
             "\n9,48,6,11,41,5,0.1,,,,,,,,the window tests at the levels 0.05 and 0.01 only\n"},
        {"a row with more fields than the header",
         {},
         six + "\n9,48,6,11,41,5,7\n",
         six + "," + Answers + "\n9,48,6,11,41,5,,,,,,,,row has 7 fields; the header has 6\n"},
        {"a UTF-8 byte order mark, which comes back, and a blank line between rows",
         {},
         "\xEF\xBB\xBF" + six + "\n9,48,6,11,41,5\n\n9,48,6,11,41,5\n",
         "\xEF\xBB\xBF" + six + "," + Answers + "\n9,48,6,11,41,5," + Worked + "\n9,48,6,11,41,5," + Worked +
             "\n"},
        {"--bom starts the output with a byte order mark, for Excel",
         {"--bom"},
         six + "\n9,48,6,11,41,5\n",
         "\xEF\xBB\xBF" + six + "," + Answers + "\n9,48,6,11,41,5," + Worked + "\n"},
        {"a byte order mark before a quoted header, as LibreOffice and R write it",
         {},
         "\xEF\xBB\xBF\"id\",\"n1\",\"mean1\",\"sd1\",\"n2\",\"mean2\",\"sd2\"\n\"a\",\"9\",\"48\",\"6\","
         "\"11\",\"41\",\"5\"\n",
         "\xEF\xBB\xBFid," + six + "," + Answers + "\na,9,48,6,11,41,5," + Worked + "\n"},
        {"a row whose first field is empty is a row, not a blank line",
         {},
         "id," + six + "\n,9,48,6,11,41,5\n",
         "id," + six + "," + Answers + "\n,9,48,6,11,41,5," + Worked + "\n"},
        {"full-width digits, point and minus, read as the window's fields read them and kept as they came",
         {},
         six + "\n\xEF\xBC\x99,\xEF\xBC\x94\xEF\xBC\x98,\xEF\xBC\x96,\xEF\xBC\x91\xEF\xBC\x91,"
               "\xEF\xBC\x94\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x90,\xE2\x88\x92\xEF\xBC\x95\n",
         six + "," + Answers +
             "\n\xEF\xBC\x99,\xEF\xBC\x94\xEF\xBC\x98,\xEF\xBC\x96,\xEF\xBC\x91\xEF\xBC\x91,"
             "\xEF\xBC\x94\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x90,\xE2\x88\x92\xEF\xBC\x95," +
             Worked + "\n"},
        {"full-width letters other than the exponent's are refused with the characters as typed",
         {},
         six + "\n\xEF\xBC\x99\xEF\xBD\x98,48,6,11,41,5\n",
         six + "," + Answers +
             "\n\xEF\xBC\x99\xEF\xBD\x98,48,6,11,41,5,,,,,,,,'9\xEF\xBD\x98' is not an integer\n"},
        {"known columns read from Japanese names; n1 under its own name is then the user's",
         {"--columns", "n1=例数1, mean1 = 平均1", "--columns=sd1=SD"},
         "n1,例数1,平均1,sd,n2,mean2,sd2\nx,9,48,6,11,41,5\n",
         "n1,例数1,平均1,sd,n2,mean2,sd2," + Answers + "\nx,9,48,6,11,41,5," + Worked + "\n"},
        {"a quote inside an unquoted field is a character",
         {},
         "id," + six + "\nTV 32\" panel,9,48,6,11,41,5\nnext,0,1,1,1,1,1\n",
         "id," + six + "," + Answers + "\n\"TV 32\"\" panel\",9,48,6,11,41,5," + Worked +
             "\nnext,0,1,1,1,1,1,,,,,,,,the sample size is too small (below 1)\n"},
        {"old Mac line ends: a CR alone ends a record, and CR CR is a blank line",
         {},
         "id," + six + "\rA,9,48,6,11,41,5\r\rB,9,48,6,11,41,5",
         "id," + six + "," + Answers + "\nA,9,48,6,11,41,5," + Worked + "\nB,9,48,6,11,41,5," + Worked +
             "\n"},
        {"a CR outside quotes ends the record even inside a CR LF table",
         {},
         "id," + six + "\r\nA\rB,9,48,6,11,41,5\r\n",
         "id," + six + "," + Answers +
             "\r\nA,,,,,,,,,,,,,,row has 1 fields; the header has 7\r\nB,9,48,6,11,41,5," + Worked + "\r\n"},
        {"TSV from standard input, CR LF, a CR inside a quoted id",
         {"--format=tsv", "-"},
         "id\tn1\tmean1\tsd1\tn2\tmean2\tsd2\r\n\"A\rB\"\t9\t48\t6\t11\t41\t5\r\n",
         "id\tn1\tmean1\tsd1\tn2\tmean2\tsd2\ttest\tf\tprob_"
         "f\tstatistic\tdf\tp\tverdict\terror\r\n\"A\rB\"\t9\t48\t6\t11\t41\t5\t" +
             WorkedTsv + "\r\n"},
        {"quoted TSV as pandas writes it",
         {"--format=tsv"},
         "id\tn1\tmean1\tsd1\tn2\tmean2\tsd2\n\"a\tb\nc \"\"d\"\"\"\t9\t48\t6\t11\t41\t5\n",
         "id\tn1\tmean1\tsd1\tn2\tmean2\tsd2\ttest\tf\tprob_f\tstatistic\tdf\tp\tverdict\terror\n\"a\tb\nc "
         "\"\"d\"\"\"\t9\t48\t6\t11\t41\t5\t" +
             WorkedTsv + "\n"},
    };
    for (const Table& row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back("--window-only");
        const Outcome r = run(args, row.input);
        EXPECT_EQ(r.out, row.output) << row.name;
        EXPECT_LE(r.status, 1) << row.name << ": " << r.err;
    }
}

// pandas writes an integer column that holds a missing value as floats ("9.0"), and booleans as True
// and False: whole numbers are read as the integers they are, and any other fraction is still refused.
TEST(Batch, ReadsWholeNumbersAndBooleansAsPandasWritesThem) {
    const std::string header = "n1,mean1,sd1,n2,mean2,sd2,known_sd,sided\n";
    const struct {
        const char* row;
        std::string answers;
    } cases[] = {
        {"9.0,48,6,11.00,41,5,0.0,2.0", Worked},
        {"9,48,6,11,41,5,False,2", Worked},
        {"9,48,6,11,41,5,false,", Worked},
        {"25,52,10,25,47,10,True,1.0", "z,,,1.76776695296637,,0.0385499358717709,rejected,"},
        {"25,52,10,25,47,10,TRUE,1", "z,,,1.76776695296637,,0.0385499358717709,rejected,"},
        {"9.5,48,6,11,41,5,0,2", ",,,,,,,'9.5' is not an integer"},
        {"9.,48,6,11,41,5,0,2", ",,,,,,,'9.' is not an integer"},
        {"$9.0,48,6,11,41,5,0,2", ",,,,,,,'$9.0' is not an integer"},
        {"9,48,6,11,41,5,0.5,2", ",,,,,,,\"known_sd must be 0 or 1, not '0.5'\""},
        {"9,48,6,11,41,5,0,2.5", ",,,,,,,\"sided must be 1 or 2, not '2.5'\""},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"--window-only"}, header + c.row + "\n");
        EXPECT_EQ(lines(r.out).at(1), std::string(c.row) + "," + c.answers) << c.row;
    }
}

// Excel writes the rows it was given empty as separators alone, and people leave lines of blanks:
// neither holds a row, before the header or after it.
TEST(Batch, EmptyRowsAndBlankLinesAreSkippedBeforeTheHeaderToo) {
    const Outcome r = run({"--window-only"}, "\n,,,,,,\n \t\nn1,mean1,sd1,n2,mean2,sd2,note\n"
                                             "9,48,6,11,41,5,a\n"
                                             ",,,,,,\n"
                                             "  , \xE3\x80\x80,\xC2\xA0,,,,\n"
                                             "\"\",\"\",,,,,\n"
                                             "9,48,6,11,41,5,b\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "n1,mean1,sd1,n2,mean2,sd2,note," + Answers + "\n9,48,6,11,41,5,a," + Worked +
                         "\n9,48,6,11,41,5,b," + Worked + "\n");
    EXPECT_EQ(r.err, "meandiff-batch: 2 rows, 2 done, 0 with errors\n");
}

// A title above the header: the message names what that line held, and where the header is when a
// line below names the columns.
TEST(Batch, ATitleAboveTheHeaderIsNamed) {
    const struct {
        std::string table;
        const char* message;
    } cases[] = {
        {"Table 2: results of the trial,,,,,,\n\nid,n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n",
         "the header is on line 3, below 'Table 2: results of the trial' on line 1: remove the lines above "
         "the header"},
        {"\nTrial,2024\n(summary)\nn1,mean1,sd1,n2,mean2,sd2\n",
         "the header is on line 4, below 'Trial,2024' on line 2"},
        {"Table 2,,,\nno header here\n",
         "missing column(s): n1, mean1, sd1, n2, mean2, sd2; line 1 holds 'Table 2': if that is a title, "
         "remove it"},
        {"\"A title that goes on and on and well past what a message should show of it\"\n",
         "line 1 holds 'A title that goes on and on and well past what a message sho...'"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({}, c.table);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    // A header that names some of the columns is a header with columns missing, not a title.
    const Outcome some = run({}, "n1,mean1,sd1,n2,mean2\nn1,mean1,sd1,n2,mean2,sd2\n");
    EXPECT_TRUE(contains(some.err, "meandiff-batch: missing column(s): sd2\n")) << some.err;
    // In Japanese.
    const Outcome japanese = run({}, "Table 2\nn1,mean1,sd1,n2,mean2,sd2\n", {Language::Japanese});
    EXPECT_TRUE(contains(japanese.err, "見出しは 2 行目にあり、その上の 1 行目は 'Table 2' です"))
        << japanese.err;
}

// Full-width (U+3000) and no-break spaces (U+00A0, U+202F) around a number count as the spaces the
// window takes there: before and after a mean or SD, and around a size too, where the window's
// integer rule would refuse the blanks after it.
TEST(Batch, FullWidthAndNoBreakSpacesAroundANumberCountAsBlanks) {
    const std::string header = "n1,mean1,sd1,n2,mean2,sd2\n";
    const struct {
        const char* row;
        std::string answers;
    } cases[] = {
        {"\xE3\x80\x80\xEF\xBC\x99,\xC2\xA0"
         "48\xE3\x80\x80,6\xE2\x80\xAF,\xC2\xA0 "
         "11,41,\xE3\x80\x80\xE3\x80\x80"
         "5",
         Worked},
        {"9\xE3\x80\x80,48,6,11,41,5", Worked},
        {"9 ,48,6,11 ,41,5", Worked},
        {"9,4\xE3\x80\x80"
         "8,6,11,41,5",
         ",,,,,,,'4\xE3\x80\x80"
         "8' is not a number"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"--window-only"}, header + c.row + "\n");
        EXPECT_EQ(lines(r.out).at(1), std::string(c.row) + "," + c.answers) << c.row;
    }
}

// What the reader gives back is what the writer was given, for any field.
TEST(Batch, TheReaderReadsBackWhatTheWriterWrote) {
    const std::vector<std::string> fields{"",   "plain",       "a,b",  "a\tb", "say \"hi\"",
                                          "\"", "line\nbreak", "cr\r", "\r\n", " "};
    for (TableFormat format : {TableFormat::Csv, TableFormat::Tsv}) {
        std::ostringstream out;
        {
            TableWriter writer(out, format);
            for (const std::string& f : fields)
                writer.field(f);
            writer.endRecord();
            writer.field("x");
            writer.endRecord();
        }
        EXPECT_EQ(records(out.str(), format), (std::vector<std::vector<std::string>>{fields, {"x"}}))
            << (format == TableFormat::Csv ? "CSV" : "TSV") << ": " << out.str();
    }
}

// A quoted field that never closes would swallow the rest of the file: the run stops there, having
// written the rows before it, and says where the field opened.
TEST(Batch, AnUnterminatedQuoteStopsTheRunAfterTheRowsBeforeIt) {
    const Outcome r = run({"--window-only"}, "id,n1,mean1,sd1,n2,mean2,sd2\n"
                                             "a,9,48,6,11,41,5\n"
                                             "\"b,9,48,6,11,41,5\n"
                                             "c,9,48,6,11,41,5\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"id,n1,mean1,sd1,n2,mean2,sd2," + Answers,
                                                      "a,9,48,6,11,41,5," + Worked}));
    EXPECT_NE(r.err.find("line 3: a quoted field opens here and never closes"), std::string::npos) << r.err;

    // On a huge file the open field is given up at the limit, not read to the end.
    std::string huge = "id,n1,mean1,sd1,n2,mean2,sd2\n\"";
    huge.append(TableReader::MaxRecordBytes + 10, 'x');
    const Outcome big = run({}, huge);
    EXPECT_EQ(big.status, 2);
    EXPECT_NE(big.err.find("line 2: a quoted field opens here and is still open after 1 MiB"),
              std::string::npos)
        << big.err;
}

// An output that refuses data, as a full disk does.
class FullBuffer : public std::streambuf {
protected:
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Large tables fail while rows are written; a table of one row only at the final flush.
TEST(Batch, AWriteErrorStopsTheRun) {
    for (const int rows : {20000, 1}) {
        std::string table = "n1,mean1,sd1,n2,mean2,sd2\n";
        for (int i = 0; i < rows; ++i)
            table += "9,48,6,11,41,5\n";
        std::istringstream in(table);
        FullBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(runBatch({}, in, out, err), 2) << rows << " rows";
        EXPECT_EQ(err.str().rfind("meandiff-batch: cannot write the output: ", 0), 0u) << err.str();
    }
}

TEST_F(BatchFiles, ReadsTsvByItsExtensionAndWritesTsv) {
    const Outcome r =
        run({"--window-only",
             write("t.tsv", "n1\tmean1\tsd1\tn2\tmean2\tsd2\tknown_sd\n25\t52\t10\t25\t47\t10\t1\n")});
    EXPECT_EQ(r.status, 0);
    TestRecord record;
    record.Count1 = record.Count2 = 25, record.Mean1 = 52, record.Mean2 = 47, record.Sd1 = record.Sd2 = 10;
    RunTest(record, {0.05, true, true});
    EXPECT_EQ(lines(r.out).at(1), "25\t52\t10\t25\t47\t10\t1\tz\t\t\t1.76776695296637\t\t" +
                                      MakeResultTexts(record, ProgramFormat).ProbTText + "\tnot rejected\t");
    EXPECT_EQ(r.err, "meandiff-batch: 1 row, 1 done, 0 with errors\n");
}

// -o writes a temporary file beside the output and names it only once the table is whole.
TEST_F(BatchFiles, OutputFileTakesItsNameOnlyWhenTheTableIsWhole) {
    const std::string good = write("good.csv", "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n");
    const std::string target = (dir / "out.csv").string();
    const Outcome r = run({"--window-only", "-o", target, good});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream written(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              "n1,mean1,sd1,n2,mean2,sd2," + Answers + "\n9,48,6,11,41,5," + Worked + "\n");

    write("out.csv", "the old table\n");
    const std::string broken = write("broken.csv", "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n\"9,48\n");
    EXPECT_EQ(run({"--output=" + target, broken}).status, 2);
    std::ifstream old(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old table\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"broken.csv", "good.csv", "out.csv"})); // no temporary left

    const Outcome nowhere = run({"-o", (dir / "no" / "such" / "folder.csv").string(), good});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("cannot create a file in"), std::string::npos) << nowhere.err;
}

TEST_F(BatchFiles, UnusableInputWritesNothingAndExitsWith2) {
    const std::string six = "n1,mean1,sd1,n2,mean2,sd2";
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{(dir / "missing.csv").string()}, "cannot open"},
        {{dir.string()}, "is a folder"},
        {{write("no-n1.csv", "mean1,sd1,n2,mean2,sd2\n1,1,1,1,1\n")}, "missing column(s): n1"},
        {{write("required.csv", "n1,mean1,sd1,n2,mean2\n")}, "missing column(s): sd2"},
        {{write("twice.csv", "n1,N1,mean1,sd1,n2,mean2,sd2\n")}, "column 'N1' appears twice"},
        {{write("empty.csv", "")}, "no header row"},
        {{write("open-quote.csv", "n1,\"mean1,sd1,n2,mean2,sd2\n")},
         "line 1: a quoted field opens here and never closes"},
        {{write("utf16.csv", std::string("\xFF\xFEn\0"
                                         "1\0,\0",
                                         8))},
         "UTF-16"},
        {{write("semicolons.csv", "n1;mean1;sd1;n2;mean2;sd2\n9;48;6;11;41;5\n")}, "--separator=';'"},
        {{write("quoted-semicolons.csv", "\"id\";\"n1\";\"mean1\";\"sd1\";\"n2\";\"mean2\";\"sd2\"\n")},
         "separated by semicolons, as spreadsheets write CSV where the decimal sign is a comma"},
        {{"--separator=;", write("commas.csv", six + "\n")},
         "separated by commas; read it with --separator=,"},
        {{"--separator=|"}, "--separator must be ',', ';' or tab"},
        {{"--decimal=;"}, "--decimal must be '.' or ','"},
        {{write("tabs.csv", "n1\tmean1\tsd1\tn2\tmean2\tsd2\n")}, "--format=tsv"},
        {{"--format=tsv", write("commas.txt", six + "\n")}, "--format=csv"},
        {{write("book.xlsx", std::string("PK\x03\x04\x14\0\x06\0", 8))}, "is a workbook"},
        {{write("book.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")}, "Excel 97-2003 workbook"},
        {{"--encoding=cp932", write("bom.csv", "\xEF\xBB\xBF" + six + "\n")},
         "UTF-8 text; read it without --encoding"},
        {{"--columns=n1"}, "--columns takes known=name pairs"},
        {{"--columns=n3=x"}, "'n3=x' is not one"},
        {{"--columns=n1=a", "--columns=N1=b"}, "--columns names n1 twice"},
        {{"--columns=n1=例数1", write("renamed.csv", six + "\n")}, "missing column(s): 例数1 (n1)"},
        {{"--bom", "--encoding=cp932"}, "--bom is for UTF-8 output"},
        {{"--encoding=no-such-code"}, "--encoding: iconv does not know the encoding 'no-such-code'"},
        {{"--threads=0"}, "--threads must be a whole number from 1 to"},
        {{"-jx"}, "--threads must be a whole number from 1 to"},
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

// The standard answers against values computed independently at 40 digits (see make_reference.py):
// to 1e-12 relative and one unit in the last place of a subnormal; the open side of a one-sided
// interval is infinite in both; the verdicts are the same words. Rows with a stated alternative
// have it in their own column.
TEST(Batch, StandardAnswersAgreeWithThePeer) {
    std::ifstream file(std::string(REFERENCE_TABLE));
    ASSERT_TRUE(file) << REFERENCE_TABLE;
    const std::string table(std::istreambuf_iterator<char>(file), {});
    const Outcome r = run({}, table);
    const auto out = records(r.out, TableFormat::Csv);
    ASSERT_GT(out.size(), 10u);
    const std::vector<std::string>& header = out[0];
    auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (std::size_t i = 1; i < out.size(); ++i) {
        const std::vector<std::string>& row = out[i];
        for (const char* name : {"diff", "se", "ci_low", "ci_high", "df_exact", "p_exact", "prob_f_exact",
                                 "hedges_g", "verdict_exact"}) {
            const std::string& ours = row.at(column(name));
            const std::string& peer = row.at(column(std::string("exp_") + name));
            const std::string where = row[0] + ": " + name + " " + ours + " against " + peer;
            if (peer.empty() || ours.empty() || std::isinf(number(peer)) ||
                name == std::string("verdict_exact")) {
                EXPECT_EQ(ours, peer) << where;
                continue;
            }
            const double a = number(ours), b = number(peer);
            EXPECT_LE(std::fabs(a - b), 1e-12 * std::fabs(b) + std::numeric_limits<double>::denorm_min())
                << where;
        }
    }
}

// The window's verdict reads p at the Welch df rounded to a whole number; verdict_exact reads p_exact,
// and agrees with the interval. Sizes 6 and 6, means 4.14 and 0, SDs 4 and 1: Welch df 5.62, which
// the window rounds to 6 (p 0.0491, "rejected"), while p_exact is 0.0519 (make_reference.py) and the
// interval holds 0.
TEST(Batch, VerdictExactAgreesWithTheAccurateAnswersWhereTheWindowsDoesNot) {
    const Outcome r = run({}, "n1,mean1,sd1,n2,mean2,sd2,level\n"
                              "6,4.14,4,6,0,1,0.05\n"
                              "6,4.14,4,6,0,1,0.01\n"
                              "9,48,6,11,41,5,0.05\n"
                              "0,1,1,1,1,1,0.05\n");
    EXPECT_EQ(r.status, 1);
    const auto out = records(r.out, TableFormat::Csv);
    ASSERT_EQ(out.size(), 5u);
    auto at = [&](std::size_t row, const std::string& name) { return field(out, row, name); };
    EXPECT_EQ(at(1, "verdict"), "rejected");
    EXPECT_EQ(at(1, "verdict_exact"), "not rejected");
    EXPECT_NEAR(number(at(1, "p_exact")), 0.05185091575729062, 1e-15);
    EXPECT_LT(number(at(1, "ci_low")), 0);
    EXPECT_EQ(at(2, "verdict"), "not rejected");
    EXPECT_EQ(at(2, "verdict_exact"), "not rejected");
    EXPECT_EQ(at(3, "verdict"), "rejected");
    EXPECT_EQ(at(3, "verdict_exact"), "rejected");
    // The six inputs read, so the standard answers and their verdict are there though the window refused.
    EXPECT_EQ(at(4, "verdict"), "");
    EXPECT_EQ(at(4, "verdict_exact"), "");
}

// A side stated in advance sets p_exact, the interval and verdict_exact, and makes the window's test
// one-sided; a row without it keeps the answers it had. Sizes 20 and 20, means 48 and 51.5, SDs 6
// and 6: "greater" looks away from the observed difference, p_exact 0.9636 as R's
// t.test(alternative = "greater") gives it.
TEST(Batch, AStatedAlternativeSetsTheSideOfTheStandardAnswers) {
    const std::string six = ",20,48,6,20,51.5,6,";
    const std::pair<const char*, const char*> rows[] = {
        {"none", "1,"},     {"greater", "1,greater"},        {"GREATER without sided", ", GREATER "},
        {"less", ",Less"},  {"R's two.sided", ",two.sided"}, {"two-sided", "2,two-sided"},
        {"unknown", ",up"}, {"disagree", "2,greater"},
    };
    std::string table = "id,n1,mean1,sd1,n2,mean2,sd2,sided,alternative\n";
    for (const auto& [id, choices] : rows)
        table += id + six + choices + "\n";
    const Outcome r = run({}, table);
    EXPECT_EQ(r.status, 1);
    const auto out = records(r.out, TableFormat::Csv);
    ASSERT_EQ(out.size(), 9u);
    auto at = [&](std::size_t row, const std::string& name) { return field(out, row, name); };
    // Without a stated side, one-sided looks toward the observed (negative) difference.
    EXPECT_EQ(at(1, "ci_low"), "-inf");
    EXPECT_NEAR(number(at(1, "p_exact")), 0.03644610724813572, 1e-15);
    EXPECT_EQ(at(1, "verdict_exact"), "rejected");
    for (std::size_t row : {2, 3}) {
        EXPECT_NEAR(number(at(row, "p_exact")), 0.9635538927518643, 1e-15) << row;
        EXPECT_EQ(at(row, "ci_high"), "inf") << row;
        EXPECT_EQ(at(row, "verdict_exact"), "not rejected") << row;
        // The window's one-sided test, toward the observed difference, as in the first row.
        EXPECT_EQ(at(row, "p"), at(1, "p")) << row;
        EXPECT_EQ(at(row, "verdict"), "rejected") << row;
    }
    EXPECT_EQ(at(4, "p_exact"), at(1, "p_exact"));
    EXPECT_EQ(at(4, "ci_low"), "-inf");
    for (std::size_t row : {5, 6}) {
        EXPECT_NEAR(number(at(row, "p_exact")), 2 * 0.03644610724813572, 1e-15) << row;
        EXPECT_NE(at(row, "p"), at(1, "p")) << row; // the window's two-sided p
    }
    EXPECT_EQ(at(7, "error"), "alternative must be two-sided, greater or less, not 'up'");
    EXPECT_EQ(at(8, "error"),
              "sided 2 and alternative 'greater' disagree: greater and less are one-sided (1), "
              "two-sided is 2");
}

TEST(Batch, WindowOnlyLeavesOutTheStandardAnswers) {
    const std::string table = "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n";
    EXPECT_EQ(lines(run({}, table).out).at(0),
              "n1,mean1,sd1,n2,mean2,sd2," + Answers +
                  ",diff,se,ci_low,ci_high,df_exact,p_exact,prob_f_exact,hedges_g,verdict_exact,test_exact");
    EXPECT_EQ(lines(run({"--window-only"}, table).out).at(0), "n1,mean1,sd1,n2,mean2,sd2," + Answers);
}

// The same table gives the same output on any number of threads: rows in input order, long rows
// (sizes of a million, a block each) among ordinary ones and rows with errors.
TEST(Batch, EveryNumberOfThreadsGivesTheSameOutput) {
    std::string table = "id,n1,mean1,sd1,n2,mean2,sd2,known_sd\n";
    for (int i = 0; i < 5000; ++i) {
        const int n1 = 2 + i % 97, n2 = 2 + i % 89;
        table += std::to_string(i) + "," + (i % 1000 == 7 ? "1000000" : std::to_string(n1)) + "," +
                 std::to_string(40 + i % 13) + "," + std::to_string(1 + i % 7) + "," +
                 (i % 1000 == 8 ? "$F4240" : std::to_string(n2)) + ",41," + std::to_string(i % 5) + "," +
                 (i % 3 == 0 ? "1" : "0") + "\n";
    }
    const Outcome one = run({"--threads=1"}, table);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(records(one.out, TableFormat::Csv).size(), 5001u);
    for (const char* threads : {"-j2", "-j5"}) {
        const Outcome many = run({threads}, table);
        EXPECT_EQ(many.status, one.status) << threads;
        EXPECT_TRUE(many.out == one.out) << threads;
        EXPECT_EQ(many.err, one.err) << threads;
    }
}

} // namespace
} // namespace meandiff::batch
