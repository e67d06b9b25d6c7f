// Reading tables as they come from spreadsheets and editors: line ends, quoted fields over several
// lines, encodings.
#include "batch/encoding.h"
#include "batch/table.h"
#include "engine/texts/numtext.h"
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace meandiff::batch {
namespace {

const std::string Six = "n1,mean1,sd1,n2,mean2,sd2";
const std::string Answers = "test,f,prob_f,statistic,df,p,verdict,error";
const std::string Worked = "pooled,1.44,0.289119731701092,2.84869369397304,18,0.0106616676096133,rejected,";

// An error names the line it happened on, counting the lines that quoted fields span, whatever ends
// them.
TEST(TableReader, ErrorsNameTheLineAfterFieldsThatSpanLines) {
    const struct {
        const char* name;
        std::string table;
        const char* message;
    } cases[] = {
        {"LF", "id,n1\n\"a\nb\nc\",1\n\"open\n", "line 5: a quoted field opens here and never closes"},
        {"CR LF", "id,n1\r\n\"a\r\nb\",1\r\nx,1\r\n\"open\r\n", "line 5: a quoted field opens here"},
        {"CR alone", "id,n1\r\"a\rb\",1\rx,1\r\"open\r", "line 5: a quoted field opens here"},
        {"not UTF-8 after a quoted field", "id,n1\n\"a\nb\",1\nx\xFF,1\n", "line 4: the text is not UTF-8"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.table);
        InputText text(in, Encoding::Utf8);
        TableReader reader(text, TableFormat::Csv);
        std::vector<std::string> fields;
        try {
            while (reader.next(fields)) {
            }
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TableError& e) {
            EXPECT_TRUE(contains(e.what(), c.message)) << c.name << ": " << e.what();
        }
    }
}

// Text that is not UTF-8 stops the run at its line, after the rows before it, and says what to do.
TEST(TableReader, TextThatIsNotUtf8StopsAtItsLine) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Latin-1", "M\xFCller"},
        {"CP932", "\x93\x63\x92\x86"},
        {"an overlong form", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"a sequence cut off by the end", "\xE4\xBE"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"--window-only"}, "id," + Six + "\na,9,48,6,11,41,5\n" + c.bytes);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "id," + Six + "," + Answers + "\na,9,48,6,11,41,5," + Worked + "\n") << c.name;
        EXPECT_TRUE(contains(r.err, "line 3: the text is not UTF-8")) << c.name << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "--encoding=cp932")) << c.name << ": " << r.err;
    }
}

// A CP932 table, as Excel's plain "CSV" writes it on Japanese Windows, with Japanese column names:
// read with --encoding=cp932 and written back in CP932 with CR LF, the error texts too.
TEST(TableReader, ReadsAndWritesCp932) {
    const std::string input =
        "id,\x97\xE1\x90\x94\x31,\x95\xBD\x8B\xCF\x31,sd1,n2,mean2,sd2\r\n" // 例数1, 平均1
        "\x93\x63\x92\x86,9,48,6,11,41,5\r\n"                               // 田中
        "g,0,1,1,5,1,1\r\n";
    const Outcome r = run({"--window-only", "--encoding=cp932", "--columns=n1=例数1,mean1=平均1"}, input);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "id,\x97\xE1\x90\x94\x31,\x95\xBD\x8B\xCF\x31,sd1,n2,mean2,sd2," + Answers +
                  "\r\n\x93\x63\x92\x86,9,48,6,11,41,5," + Worked +
                  "\r\ng,0,1,1,5,1,1,,,,,,,,"
                  "\x95\x57\x96\x7B\x90\x94\x82\xAA\x8F\xAD\x82\xC8\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81\x42"
                  "\r\n"); // 標本数が少なすぎます。

    const Outcome broken = run({"--encoding=cp932"}, Six + "\r\n9,48,6,11,41,5\r\n\x81\x20,1\r\n");
    EXPECT_EQ(broken.status, 2);
    EXPECT_TRUE(contains(broken.err, "line 3: the text is not CP932")) << broken.err;
}

// The input is read in pieces: a character that a piece's end cuts in two is still one character.
TEST(TableReader, CharactersAcrossThePiecesOfTheInput) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
        const std::string character = encoding == Encoding::Utf8 ? "\xE4\xBE\x8B" : "\x97\xE1"; // 例
        std::string table = "id," + Six + "\n";
        std::string expected = "id," + Six + "," + Answers + "\n";
        // Ids of one to three characters shift every later character by a byte against the pieces.
        std::string id;
        while (table.size() < 200'000) {
            id = id.size() >= 3 * character.size() ? character : id + character;
            table += id + ",9,48,6,11,41,5\n";
            expected += id + ",9,48,6,11,41,5," + Worked + "\n";
        }
        std::vector<std::string> args{"--window-only"};
        if (encoding == Encoding::Cp932)
            args.push_back("--encoding=cp932");
        const Outcome r = run(args, table);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == expected) << (encoding == Encoding::Utf8 ? "UTF-8" : "CP932");
    }
}

// European spreadsheets and R's write.csv2 separate fields with semicolons and write the decimal sign as
// a comma: read so, and written back so, the window's digits and the standard answers alike.
TEST(TableReader, ReadsAndWritesEuropeanCsv) {
    const std::string input = "\"id\";\"n1\";\"mean1\";\"sd1\";\"n2\";\"mean2\";\"sd2\";\"level\"\r\n"
                              "\"a\";9;48;6;11;41;5;0,05\r\n"
                              "\"b\";9,0;48,5;6,25;11;41;5;0,01\r\n"
                              "\"c\";9;48.5;6;11;41;5;0,05\r\n";
    const Outcome r = run({"--separator=;", "--decimal=,"}, input);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> expected{
        "id;n1;mean1;sd1;n2;mean2;sd2;level;test;f;prob_f;statistic;df;p;verdict;error;diff;se;ci_low;ci_"
        "high;"
        "df_exact;p_exact;prob_f_exact;hedges_g;verdict_exact",
        "a;9;48;6;11;41;5;0,05;pooled;1,44;0,289119731701092;2,84869369397304;18;0,0106616676096133;rejected;"
        ";7;"
        "2,4572666463965005;1,8374743438364094;12,162525656163591;18;0,010661667609613242;0,"
        "28911973170109156;"
        "1,2261633964558032;rejected",
        "b;9,0;48,5;6,25;11;41;5;0,01;pooled;1,5625;0,249870274672024;2,98496231131986;18;0,"
        "00794076067566877;"
        "rejected;;7,5;2,51259453814803;0,2676461898127389;14,732353810187261;18;0,007940760675668766;"
        "0,24987027467202436;1,284817505540895;rejected",
        // A point is no decimal sign here, as in the window where the user's sign is a comma.
        "c;9;48.5;6;11;41;5;0,05;;;;;;;;'48.5' は浮動小数点数ではありません;;;;;;;;;",
    };
    EXPECT_EQ(lines(r.out), [&] {
        std::vector<std::string> withCr;
        for (const std::string& line : expected)
            withCr.push_back(line + "\r");
        return withCr;
    }());
    // The window's numbers are the same as with a point, its sign aside; the setting is the run's only.
    EXPECT_EQ(DecimalSeparator(), ".");
    // With commas between fields too, numbers with a decimal comma are quoted.
    const Outcome commas =
        run({"--decimal=,", "--window-only"}, "n1,mean1,sd1,n2,mean2,sd2\n9,\"48,0\",6,11,41,5\n");
    EXPECT_EQ(lines(commas.out).at(1),
              "9,\"48,0\",6,11,41,5,pooled,\"1,44\",\"0,289119731701092\",\"2,84869369397304\",18,"
              "\"0,0106616676096133\",rejected,");
}

// A character that CP932 lacks stops the output with a message that shows that character alone.
TEST(TableWriter, NamesTheCharacterThatCp932CannotHold) {
    std::ostringstream out;
    TableWriter writer(out, TableFormat::Csv, OutputStyle{Encoding::Cp932});
    writer.records("\u20ACab,\u00E9\n"); // "€ab" and "é"
    try {
        writer.flush();
        FAIL() << "no WriteError";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.text(Language::English),
                  "the output holds \"\u20AC\", which CP932 cannot hold; write the table as UTF-8 (without "
                  "--encoding)");
    }
}

} // namespace
} // namespace meandiff::batch
