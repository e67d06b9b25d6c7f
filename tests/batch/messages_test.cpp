// What the user reads on standard error and in --help: the progress line and the language.
#include "batch/rows.h"
#include "batch/useroutput.h"
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>

namespace meandiff::batch {
namespace {

// On a terminal the progress line shows how far a long row's sums have come, and each redraw erases
// what a longer line before it left.
TEST(Batch, ProgressShowsTheSumsOfALongRow) {
    Environment environment;
    environment.progress = true;
    environment.progressAfter = std::chrono::milliseconds(0);
    environment.progressEvery = std::chrono::milliseconds(5);
    const Outcome r =
        run({"--window-only"}, "n1,mean1,sd1,n2,mean2,sd2\n30000000,48,6,30000000,48.0001,6\n", environment);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "\rmeandiff-batch: 0 rows, 0 rows/s; line 2 at ")) << r.err;
    EXPECT_TRUE(contains(r.err, "%\033[K\r")) << r.err;
    const std::string end = "\r\033[Kmeandiff-batch: 1 row, 1 done, 0 with errors\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), end.size())), end) << r.err;
}

// Where the table goes to the terminal that standard error shows, a progress line would land among
// its rows: none is shown, whether the table goes there through standard output or -o.
TEST(Batch, NoProgressLineWhereTheTableGoesToTheSameTerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const int out = open(terminal.c_str(), O_RDWR | O_NOCTTY),
              error = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(out, 0);
    ASSERT_GE(error, 0);
    // Drains the terminal, into which -o writes the table.
    std::thread drain([master] {
        char buffer[4096];
        while (::read(master, buffer, sizeof buffer) > 0) {
        }
    });
    Environment environment;
    environment.progress = true;
    environment.progressAfter = std::chrono::milliseconds(0);
    environment.progressEvery = std::chrono::milliseconds(5);
    environment.errorFd = error;
    // A long row, whose sums take a few tenths of a second: the line would show at once.
    const std::string table = "n1,mean1,sd1,n2,mean2,sd2\n10000000,48,6,10000000,48.0001,6\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int outputFd;
        bool shown;
    } cases[] = {
        {"standard output, the same terminal", {"--window-only"}, out, false},
        {"-o the same terminal", {"--window-only", "-o", terminal}, -1, false},
        {"standard output elsewhere", {"--window-only"}, -1, true},
    };
    for (const auto& c : cases) {
        environment.outputFd = c.outputFd;
        const Outcome r = run(c.args, table, environment);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(contains(r.err, "rows/s"), c.shown) << c.name << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "meandiff-batch: 1 row, 1 done, 0 with errors\n")) << c.name;
    }
    close(out);
    close(error);
    close(master);
    drain.join();
}

// The progress line tells the share of the input done and the time left where the input's size is
// known: at a quarter of it after 10 s, 30 s more.
TEST(Batch, ProgressTellsTheShareDoneAndTheTimeLeft) {
    Progress p;
    p.rows = 1000;
    p.input = 250;
    EXPECT_EQ(ProgressLine::Text(p, 10, 1000, Language::English),
              "meandiff-batch: 1000 rows, 100 rows/s, 25% done, about 30 s left");
    EXPECT_EQ(ProgressLine::Text(p, 10, 1000, Language::Japanese),
              "meandiff-batch: 1000 行、毎秒 100 行、25% 完了、残り約 30 秒");
    EXPECT_EQ(ProgressLine::Text(p, 10, 0, Language::English), "meandiff-batch: 1000 rows, 100 rows/s");
    p.input = 10;
    p.longRows = {{7, 0.5}};
    EXPECT_EQ(ProgressLine::Text(p, 10, 1000, Language::English),
              "meandiff-batch: 1000 rows, 100 rows/s, 1% done, about 17 min left; line 7 at 50%");
    p.rows = 1;
    p.input = 0;
    p.longRows.clear();
    EXPECT_EQ(ProgressLine::Text(p, 1, 1000, Language::English), "meandiff-batch: 1 row, 1 rows/s");
}

// Where the table's encoding lacks the words of the user's language, the error column holds the
// English ones, and where it lacks a character of those (of a cell they quote), a "?" stands in for
// each such character, however many bytes it has.
TEST(Batch, TheErrorColumnFallsBackToEnglishAndOneStandInPerCharacter) {
    CellCodec latin1(Encoding::Named("latin-1")), utf8(Encoding::Utf8);
    const Message guard{"the sample size is too small (below 1)", "標本数が少なすぎます。"};
    EXPECT_EQ(ErrorCellText(guard, Language::Japanese, utf8), "標本数が少なすぎます。");
    EXPECT_EQ(ErrorCellText(guard, Language::Japanese, latin1), "the sample size is too small (below 1)");
    const Message quoted{"'9\u4F8B\u00E9\U0001F600x' is not an integer",
                         "'9\u4F8B\u00E9\U0001F600x' は整数ではありません"};
    EXPECT_EQ(ErrorCellText(quoted, Language::Japanese, latin1), "'9?\xE9?x' is not an integer");
    EXPECT_EQ(ErrorCellText(quoted, Language::English, latin1), "'9?\xE9?x' is not an integer");
}

// What the user reads says what it means: one row is a row; a message about the output names the
// output alone, not after the input; the pointer to --help follows an error of the command line only;
// Japanese puts no space between a list and its です.
TEST_F(BatchFiles, MessagesSayWhatTheyMean) {
    const std::string ok = write("ok.csv", "n1,mean1,sd1,n2,mean2,sd2,alternative\n9,48,6,11,41,5,up\n");
    const std::string folder = (dir / "adir").string();
    std::filesystem::create_directory(folder);
    const Outcome one = run(
        {"-o", (dir / "out.csv").string(), write("one.csv", "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n")});
    EXPECT_EQ(one.err, "meandiff-batch: 1 row, 1 done, 0 with errors\n");
    const Outcome toFolder = run({"-o", folder, ok});
    EXPECT_EQ(toFolder.status, 2);
    EXPECT_EQ(toFolder.err,
              "meandiff-batch: '" + folder + "' is a folder; give -o the name of a file for the table\n");
    const Outcome noColumns = run({write("bad.csv", "n1,mean1\n1,2\n")});
    EXPECT_EQ(noColumns.err,
              "meandiff-batch: " + (dir / "bad.csv").string() + ": missing column(s): sd1, n2, mean2, sd2\n");
    const Outcome badOption = run({"--sided=3", ok});
    EXPECT_EQ(badOption.err,
              "meandiff-batch: --sided must be 1 or 2\n(meandiff-batch --help shows the usage)\n");
    const Outcome japanese = run({ok}, {}, {Language::Japanese});
    EXPECT_TRUE(contains(japanese.err,
                         "alternative は two-sided、greater、less のどれかです ('up' ではありません)\n"))
        << japanese.err;
}

// Messages on standard error in Japanese for a Japanese user; the table's own texts stay as they are.
TEST(Batch, SpeaksJapaneseToAJapaneseUser) {
    const Environment japanese{Language::Japanese};
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* message;
    } cases[] = {
        {{}, "n1,mean1\n", 2, "列がありません: sd1, n2, mean2, sd2"},
        {{},
         "n1,mean1,sd1,n2,mean2,sd2\n\"open\n",
         2,
         "2 行目: ここで始まる引用符付きのフィールドが閉じていません"},
        {{"--sided=3"}, {}, 2, "(使い方は meandiff-batch --help で表示されます)"},
        {{"--window-only"},
         "n1,mean1,sd1,n2,mean2,sd2\n9,48,6,11,41,5\n0,1,1,1,1,1,1\n",
         1,
         "meandiff-batch: 2 行、1 行を計算、1 行にエラー\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args, c.input, japanese);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    // The error column speaks the user's language too.
    EXPECT_TRUE(contains(run({"--window-only"}, "n1,mean1,sd1,n2,mean2,sd2\n1,2\n", japanese).out,
                         ",この行のフィールドは 2 個で、見出しは 6 個です\n"));
}

// Each row that fails is named on standard error with its line in the input, in the user's language,
// whatever thread ran it; the table keeps the window's texts.
TEST_F(BatchFiles, RowsThatFailAreNamedWithTheirLineInTheUsersLanguage) {
    const std::string table = "id,n1,mean1,sd1,n2,mean2,sd2,sided\n"
                              "a,9,48,6,11,41,5,2\n"
                              "\"b\nc\",9.5,48,6,11,41,5,2\n"
                              "d,9,4x,6,11,41,5,2\n"
                              "e,9,48,6,11,41,5,3\n"
                              "f,1,2\n";
    const std::string english = "meandiff-batch: in.csv: line 3: '9.5' is not an integer\n"
                                "meandiff-batch: in.csv: line 5: '4x' is not a number\n"
                                "meandiff-batch: in.csv: line 6: sided must be 1 or 2, not '3'\n"
                                "meandiff-batch: in.csv: line 7: row has 3 fields; the header has 8\n"
                                "meandiff-batch: 5 rows, 1 done, 4 with errors\n";
    const std::string japanese =
        "meandiff-batch: in.csv: 3 行目: '9.5' は整数ではありません\n"
        "meandiff-batch: in.csv: 5 行目: '4x' は浮動小数点数ではありません\n"
        "meandiff-batch: in.csv: 6 行目: sided は 1 か 2 です ('3' ではありません)\n"
        "meandiff-batch: in.csv: 7 行目: この行のフィールドは 3 個で、見出しは 8 個です\n"
        "meandiff-batch: 5 行、1 行を計算、4 行にエラー\n";
    const std::string file = write("in.csv", table);
    for (const char* threads : {"-j1", "-j3"}) {
        const Outcome en = run({threads, "--window-only", file});
        EXPECT_EQ(en.status, 1);
        EXPECT_EQ(en.err, std::regex_replace(english, std::regex("in\\.csv"), file)) << threads;
        EXPECT_TRUE(contains(en.out, ",'9.5' is not an integer\n")) << en.out;
        const Outcome ja = run({threads, "--window-only", file}, {}, {Language::Japanese});
        EXPECT_TRUE(contains(ja.out, ",'9.5' は整数ではありません\n")) << ja.out;
        EXPECT_EQ(ja.err, std::regex_replace(japanese, std::regex("in\\.csv"), file)) << threads;
    }
}

// A Japanese user whose locale is EUC-JP or Shift_JIS reads the messages in its bytes, --help too.
TEST(Batch, MessagesFollowTheLocalesCharacterSet) {
    const std::string table = "n1,mean1,sd1,n2,mean2,sd2\nx,48,6,11,41,5\n";
    const struct {
        const char* charset;
        std::string line;  // "2 行目"
        std::string usage; // "使い方"
    } cases[] = {
        {"EUC-JP", "2 \xB9\xD4\xCC\xDC", "\xBB\xC8\xA4\xA4\xCA\xFD"},
        {"SJIS", "2 \x8D\x73\x96\xDA", "\x8E\x67\x82\xA2\x95\xFB"},
        {"", "2 行目", "使い方"},
    };
    for (const auto& c : cases) {
        Environment environment{Language::Japanese};
        environment.charset = c.charset;
        const Outcome r = run({}, table, environment);
        EXPECT_TRUE(contains(r.err, "meandiff-batch: " + c.line + ": 'x' ")) << c.charset << ": " << r.err;
        EXPECT_EQ(contains(r.err, "行目"), c.line == "2 行目") << c.charset;
        EXPECT_TRUE(contains(run({"--help"}, {}, environment).out, c.usage)) << c.charset;
    }
}

TEST(Batch, TheCharacterSetComesFromTheLocaleSettings) {
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        std::string bytes; // of "行"
    } cases[] = {
        {nullptr, nullptr, "ja_JP.eucJP", "\xB9\xD4"},
        {nullptr, "ja_JP.SJIS", "ja_JP.UTF-8", "\x8D\x73"},
        {"ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP.eucJP", "行"},
        {"C", nullptr, "ja_JP.eucJP", "行"}, // no conversion in the C locale
        {nullptr, nullptr, "ja_JP.eucJP@euro", "\xB9\xD4"},
        {nullptr, nullptr, nullptr, "行"},
    };
    LocaleSettings settings;
    for (const auto& c : cases) {
        settings.set("LC_ALL", c.lcAll);
        settings.set("LC_CTYPE", c.lcCtype);
        settings.set("LANG", c.lang);
        EXPECT_EQ(InCharset("行", CharsetFromEnvironment()), c.bytes)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(Batch, TheLanguageComesFromTheLocaleSettings) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
        {"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
        {"", "", "ja", Language::Japanese}, // empty settings count as not set
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, nullptr, nullptr, Language::English},
    };
    LocaleSettings settings;
    for (const auto& c : cases) {
        settings.set("LC_ALL", c.lcAll);
        settings.set("LC_MESSAGES", c.lcMessages);
        settings.set("LANG", c.lang);
        EXPECT_EQ(LanguageFromEnvironment(), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// --help speaks the user's language, and that one only.
TEST(Batch, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"Usage: meandiff-batch",
                             "--window-only",
                             "ties to even",
                             "$10",
                             "absolute value",
                             "upper tail",
                             "--encoding=NAME",
                             "--threads",
                             "--columns",
                             "Which column to act on: verdict_exact",
                             "alternative:",
                             "--separator=,|;|tab",
                             "--decimal=.|,",
                             "|d ln p / d ln f|",
                             "True",
                             "line 3: '9.5' is not an integer",
                             "never replaced",
                             "-o /dev/stdout",
                             "--standard-only",
                             "--test=auto|welch|pooled",
                             "--mu=MU",
                             "test_exact",
                             "#N/A",
                             "1e+05",
                             "write.table",
                             "SIGKILL"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_FALSE(contains(help.out, "使い方"));
    const Outcome japanese = run({"--help"}, {}, {Language::Japanese});
    EXPECT_EQ(japanese.status, 0);
    for (const char* text : {"使い方: meandiff-batch",
                             "偶数",
                             "$10",
                             "--encoding=名前",
                             "--threads",
                             "判断に使う列: verdict_exact",
                             "alternative:",
                             "--separator=,|;|tab",
                             "--decimal=.|,",
                             "|d ln p / d ln f|",
                             "3 行目: '9.5' は整数ではありません",
                             "-o /dev/stdout",
                             "--standard-only",
                             "--test=auto|welch|pooled",
                             "--mu=差",
                             "test_exact",
                             "#N/A",
                             "1e+05",
                             "write.table",
                             "SIGKILL"})
        EXPECT_NE(japanese.out.find(text), std::string::npos) << text;
    EXPECT_FALSE(contains(japanese.out, "Usage"));
    // The project's version, as CMake sets it.
    EXPECT_EQ(run({"--version"}).out, "meandiff-batch " MEANDIFF_VERSION "\n");
}

} // namespace
} // namespace meandiff::batch
