// What the user reads on standard error and in --help: the progress line and the language.
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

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
    const std::string end = "\r\033[Kmeandiff-batch: 1 rows, 1 done, 0 with errors\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), end.size())), end) << r.err;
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
    EXPECT_TRUE(contains(run({"--window-only"}, "n1,mean1,sd1,n2,mean2,sd2\n1,2\n", japanese).out,
                         "row has 2 fields; the header has 6"));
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
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(LanguageFromEnvironment(), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (const auto& [name, value] : saved)
        set(name, value ? value->c_str() : nullptr);
}

// --help speaks the user's language, and that one only.
TEST(Batch, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"Usage: meandiff-batch", "--window-only", "ties to even", "$10", "absolute value", "upper tail",
          "--encoding=utf-8|cp932", "--threads", "--columns"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_FALSE(contains(help.out, "使い方"));
    const Outcome japanese = run({"--help"}, {}, {Language::Japanese});
    EXPECT_EQ(japanese.status, 0);
    for (const char* text : {"使い方: meandiff-batch", "偶数", "$10", "--encoding=utf-8|cp932", "--threads"})
        EXPECT_NE(japanese.out.find(text), std::string::npos) << text;
    EXPECT_FALSE(contains(japanese.out, "Usage"));
    // The project's version, as CMake sets it.
    EXPECT_EQ(run({"--version"}).out, "meandiff-batch " MEANDIFF_VERSION "\n");
}

} // namespace
} // namespace meandiff::batch
