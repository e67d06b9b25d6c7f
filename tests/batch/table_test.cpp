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
// read with --encoding=cp932 and written back in CP932 with CR LF, a Japanese user's error texts too.
TEST(TableReader, ReadsAndWritesCp932) {
    const std::string input =
        "id,\x97\xE1\x90\x94\x31,\x95\xBD\x8B\xCF\x31,sd1,n2,mean2,sd2\r\n" // 例数1, 平均1
        "\x93\x63\x92\x86,9,48,6,11,41,5\r\n"                               // 田中
        "g,0,1,1,5,1,1\r\n";
    const Outcome r = run({"--window-only", "--encoding=cp932", "--columns=n1=例数1,mean1=平均1"}, input,
                          {Language::Japanese});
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
    for (const Encoding& encoding : {Encoding::Utf8, Encoding::Cp932}) {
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

// A text in another encoding, through the C library's iconv, as another program would write it.
std::string converted(const std::string& text, const char* to, const char* from = "UTF-8") {
    Converter converter(to, from);
    std::string_view in(text);
    std::string out;
    EXPECT_TRUE(converter.convert(in, out, true)) << to;
    return out;
}

// Any encoding iconv knows: the cells come back as they were, and the run's own texts are written in
// the encoding, a Japanese user's in Japanese where the encoding has it; numbers are read whatever
// their cells' encoding, full-width digits too where it has them.
TEST(TableReader, ReadsEveryEncodingThatIconvKnowsAndWritesItBack) {
    const struct {
        const char* encoding;
        std::string id; // in UTF-8
        bool fullWidth;
        bool japanese;
    } cases[] = {
        {"windows-1252", "M\u00FCller \u20AC", false, false},
        {"latin-1", "G\u00F6tz", false, false}, // as Python spells it; iconv's is latin1
        {"ISO-8859-15", "\u20AC", false, false},
        {"koi8-r", "\u0418\u0432\u0430\u043D", false, false},
        {"euc-jp", "\u7530\u4E2D", true, true},
        {"cp932", "\u9AD9\u6A4B", true, true},
        {"EUC-KR", "\uD45C", true, false},
        {"big5", "\u8A66", true, false},
        {"gb18030", "\u8A66\uD45C", true, true}, // converted whole
    };
    for (const auto& c : cases) {
        const char* iconvName = c.encoding == std::string("latin-1") ? "latin1" : c.encoding;
        const std::string id = converted(c.id, iconvName);
        const std::string nine = c.fullWidth ? converted("\uFF19", iconvName) : "9";
        const std::string rows[] = {id + ",9,48,6,11,41,5", id + "," + nine + ",48,6,11,41,5"};
        const Outcome r = run({"--window-only", std::string("--encoding=") + c.encoding},
                              "id," + Six + "\r\n" + rows[0] + "\r\n" + rows[1] + "\r\n" + id + ",1,2\r\n" +
                                  id + ",0,48,6,11,41,5\r\n",
                              {Language::Japanese});
        EXPECT_EQ(r.status, 1) << c.encoding << ": " << r.err;
        // The window's message in the encoding where it holds Japanese, in English where it does not.
        const std::string guard = c.japanese ? converted("標本数が少なすぎます。", iconvName)
                                             : "the sample size is too small (below 1)";
        const std::string fieldCount =
            c.japanese ? converted("1,2,,,,,,,,,,,,この行のフィールドは 3 個で、見出しは 7 個です", iconvName)
                       : "1,2,,,,,,,,,,,,row has 3 fields; the header has 7";
        EXPECT_EQ(r.out, "id," + Six + "," + Answers + "\r\n" + rows[0] + "," + Worked + "\r\n" + rows[1] +
                             "," + Worked + "\r\n" + id + "," + fieldCount + "\r\n" + id +
                             ",0,48,6,11,41,5,,,,,,,," + guard + "\r\n")
            << c.encoding;
    }
}

// Excel's CP932 has 398 codes that a round trip through Unicode changes (the NEC and IBM duplicates:
// "\xEE\xE0" comes back "\xFB\xFC", "\x87\x90" as "\x81\xE0"): cells the run does not read come
// back with their own bytes, every valid double-byte code among them.
TEST(TableReader, KeepsTheCellsItDoesNotReadByteForByteInCp932) {
    std::string table = "id,note," + Six + "\r\n";
    std::string expected = "id,note," + Six + "," + Answers + "\r\n";
    int codes = 0, changedByARoundTrip = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        std::string cell;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            Converter decoder("UTF-8", "CP932"), encoder("CP932", "UTF-8");
            std::string_view in(code);
            std::string text;
            if (trail == 0x7F || !decoder.convert(in, text, true) || !in.empty())
                continue;
            std::string_view back(text);
            std::string again;
            encoder.convert(back, again, true);
            changedByARoundTrip += again != code;
            ++codes;
            cell += code;
        }
        if (cell.empty())
            continue;
        const std::string row = std::to_string(lead) + "," + cell + ",9,48,6,11,41,5";
        table += row + "\r\n";
        expected += row + "," + Worked + "\r\n";
    }
    // The fixture holds the codes that a round trip changes.
    EXPECT_EQ(changedByARoundTrip, 398);
    EXPECT_GT(codes, 7000);
    const Outcome r = run({"--window-only", "--encoding=cp932"}, table);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected);
    for (std::size_t at = 0; at < std::min(r.out.size(), expected.size()); ++at)
        if (r.out[at] != expected[at]) {
            ADD_FAILURE() << "first difference at byte " << at << ": " << expected.substr(at, 8);
            break;
        }
}

// Text that is neither UTF-8 nor the encoding named gets one hint that names both ways out, so that
// no hint sends the user back to the other; text that is UTF-8 all through is told so.
TEST(TableReader, TextInNeitherEncodingGetsOneHintWithBothWaysOut) {
    const std::string latin1 = "id," + Six + "\nM\xFCller,9,48,6,11,41,5\n";
    const std::string utf8 = "id," + Six + "\n\xE4\xBE\x8B,9,48,6,11,41,5\n";
    // UTF-8 at first, not all through.
    const std::string mixed = utf8 + "M\xFCller,9,48,6,11,41,5\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string table;
        const char* hint;
    } cases[] = {
        {"Latin-1 read as UTF-8",
         {},
         latin1,
         "line 2: the text is not UTF-8: save the table as \"CSV UTF-8\""},
        {"Latin-1 read as CP932",
         {"--encoding=cp932"},
         latin1,
         "line 2: the text is not CP932 (nor UTF-8): save the table as \"CSV UTF-8\""},
        {"Latin-1 read as EUC-JP",
         {"--encoding=euc-jp"},
         latin1,
         "line 2: the text is not euc-jp (nor UTF-8): save the table as \"CSV UTF-8\""},
        {"UTF-8 read as CP932",
         {"--encoding=cp932"},
         utf8,
         "line 2: the text is not CP932 but UTF-8: read it without --encoding\n"},
        {"UTF-8, then not, read as CP932",
         {"--encoding=cp932"},
         mixed,
         "line 2: the text is not CP932 (nor UTF-8): save the table as \"CSV UTF-8\""},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, c.table);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_TRUE(contains(r.err, c.hint)) << c.name << ": " << r.err;
        if (!contains(c.hint, "but UTF-8")) {
            EXPECT_TRUE(contains(r.err, "or name the encoding it is in with --encoding: --encoding=cp932"))
                << c.name << ": " << r.err;
        }
    }
}

// UTF-16, known by its byte order mark or by the NUL bytes beside its ASCII, is named with its byte
// order, big-endian too, and reads where it is named.
TEST(TableReader, Utf16IsNamedWithItsByteOrder) {
    const std::string text = "id," + Six + "\r\n\u4F8B,9,48,6,11,41,5\r\n";
    const std::string big = converted(text, "UTF-16BE"), little = converted(text, "UTF-16LE");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string bytes;
        const char* hint;
    } cases[] = {
        {"big-endian with its mark", {}, "\xFE\xFF" + big, "UTF-16 text (big-endian)"},
        {"big-endian without a mark", {}, big, "read it with --encoding=utf-16be"},
        {"big-endian without a mark, read as CP932", {"--encoding=cp932"}, big, "--encoding=utf-16be"},
        {"little-endian with its mark", {}, "\xFF\xFE" + little, "--encoding=utf-16le"},
        {"little-endian without a mark", {}, little, "UTF-16 text (little-endian)"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, c.bytes);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_TRUE(contains(r.err, c.hint)) << c.name << ": " << r.err;
    }
    // Named, it reads, and goes out as it came, with its mark.
    const Outcome r = run({"--window-only", "--encoding=utf-16le"}, "\xFF\xFE" + little);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xFF\xFE" + converted("id," + Six + "," + Answers + "\r\n\u4F8B,9,48,6,11,41,5," +
                                                Worked + "\r\n",
                                            "UTF-16LE"));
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
        "df_exact;p_exact;prob_f_exact;hedges_g;verdict_exact;test_exact",
        "a;9;48;6;11;41;5;0,05;pooled;1,44;0,289119731701092;2,84869369397304;18;0,0106616676096133;rejected;"
        ";7;"
        "2,4572666463965005;1,8374743438364094;12,162525656163591;18;0,010661667609613242;0,"
        "28911973170109156;"
        "1,2261633964558032;rejected;pooled",
        "b;9,0;48,5;6,25;11;41;5;0,01;pooled;1,5625;0,249870274672024;2,98496231131986;18;0,"
        "00794076067566877;"
        "rejected;;7,5;2,51259453814803;0,2676461898127389;14,732353810187261;18;0,007940760675668766;"
        "0,24987027467202436;1,284817505540895;rejected;pooled",
        // A point is no decimal sign here, as in the window where the user's sign is a comma.
        "c;9;48.5;6;11;41;5;0,05;;;;;;;;'48.5' is not a number;;;;;;;;;;",
    };
    EXPECT_EQ(lines(r.out), [&] {
        std::vector<std::string> withCr;
        for (const std::string& line : expected)
            withCr.push_back(line + "\r");
        return withCr;
    }());
    // With commas between fields too, numbers with a decimal comma are quoted.
    const Outcome commas =
        run({"--decimal=,", "--window-only"}, "n1,mean1,sd1,n2,mean2,sd2\n9,\"48,0\",6,11,41,5\n");
    EXPECT_EQ(lines(commas.out).at(1),
              "9,\"48,0\",6,11,41,5,pooled,\"1,44\",\"0,289119731701092\",\"2,84869369397304\",18,"
              "\"0,0106616676096133\",rejected,");
}

// R's write.table writes a quote inside a quoted field after a backslash: read as one quote wherever
// the doubled reading cannot be meant, and written back as it came. A backslash before a quote that
// closes a field, or before a doubled quote, keeps its doubled reading.
TEST(TableReader, ReadsQuotesEscapedWithABackslashAsRWritesThem) {
    const struct {
        const char* name;
        std::string field; // as the table holds it
        std::string read;
        bool backslashed;
    } cases[] = {
        {"in the middle", "\"a \\\"q\\\" b\"", "a \"q\" b", true},
        {"at the end", "\"say \\\"hi\\\"\"", "say \"hi\"", true},
        {"at the start", "\"\\\"x\"", "\"x", true},
        {"with a separator after it inside", "\"a \\\"q, b\\\"\"", "a \"q, b\"", true},
        {"a backslash before the closing quote", "\"C:\\dir\\\"", "C:\\dir\\", false},
        {"a backslash before a doubled quote", "\"x\\\"\"y\"", "x\\\"y", false},
        {"a doubled quote", "\"a \"\"q\"\" b\"", "a \"q\" b", false},
    };
    // A field that came with backslashes and holds a quote before a line break goes out with its
    // quotes doubled, which reads back the same.
    std::string written;
    AppendField(written, "a \"q\"\r\"b\"", TableFormat::Csv, true, Quoting::Backslash);
    EXPECT_EQ(written, "\"a \"\"q\"\"\r\"\"b\"\"\"");
    for (const auto& c : cases) {
        std::istringstream in(c.field + ",1\n");
        TableReader reader(in, TableFormat::Csv);
        std::vector<std::string> fields;
        ASSERT_TRUE(reader.next(fields)) << c.name;
        EXPECT_EQ(fields, (std::vector<std::string>{c.read, "1"})) << c.name;
        EXPECT_EQ(reader.backslashed(),
                  c.backslashed ? std::vector<std::size_t>{0} : std::vector<std::size_t>{})
            << c.name;
        // Written back: as it came where it came with backslashes, read back the same either way.
        std::string written;
        AppendField(written, fields[0], TableFormat::Csv, true,
                    c.backslashed ? Quoting::Backslash : Quoting::Doubled);
        if (c.backslashed) {
            EXPECT_EQ(written, c.field) << c.name;
        }
        EXPECT_EQ(records(written + "\n", TableFormat::Csv).at(0).at(0), c.read) << c.name;
    }
    // Through a run: the cells with escaped quotes come back byte for byte, the others as before.
    const std::string table = "\"id\",\"note\",n1,mean1,sd1,n2,mean2,sd2\n"
                              "\"a \\\"q\\\" b\",\"x \"\"y\"\"\",9,48,6,11,41,5\n";
    EXPECT_EQ(lines(run({"--window-only"}, table).out).at(1),
              "\"a \\\"q\\\" b\",\"x \"\"y\"\"\",9,48,6,11,41,5," + Worked);
    // The reader looks past a quote across the ends of the pieces it reads the input in: ids of one
    // to four letters shift every later quote by a byte against them.
    std::string many = "id," + Six + "\n", expected = "id," + Six + "," + Answers + "\n";
    for (int i = 0; many.size() < 300'000; ++i) {
        const std::string row = "\"" + std::string(1 + i % 4, 'x') + "\\\"q\\\"\",9,48,6,11,41,5";
        many += row + "\n";
        expected += row + "," + Worked + "\n";
    }
    EXPECT_TRUE(run({"--window-only"}, many).out == expected);
}

// A character that an encoding converted whole lacks stops the output with a message that shows that
// character alone.
TEST(TableWriter, NamesTheCharacterThatTheEncodingCannotHold) {
    std::ostringstream out;
    TableWriter writer(out, TableFormat::Csv, OutputStyle{Encoding::Named("ISO-2022-JP")});
    writer.records("\u20ACab,\u00E9\n"); // "€ab" and "é"
    try {
        writer.flush();
        FAIL() << "no WriteError";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.text(Language::English),
                  "the output holds \"\u20AC\", which ISO-2022-JP cannot hold; write the table as UTF-8 "
                  "(without --encoding)");
    }
}

} // namespace
} // namespace meandiff::batch
