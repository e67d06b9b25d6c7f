/*
 * Checks the JSON code and the bridge by round trips: a value goes out as text, is read back, and
 * is compared by its bits or bytes. The bridge tests send each request as JSON through call and
 * read the answer with JsonValue. The record that BridgeRecord gives outlives a single call:
 * checkField requests fill it, a run works on it, and tests copy it at the moments they want to
 * compare.
 */
#include "web/bridge/bridge.h"
#include "web/bridge/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace meandiff::web {
namespace {

// Gives the representation for comparing, because == takes 0.0 and -0.0 as equal and would miss a
// lost sign.
std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The bridge's answer to a request, as the page gets it.
std::string call(const std::string& request) {
    // The request goes into the buffer md_request gives for its size. No NUL is added, so md_call
    // has to be told the same size.
    std::copy(request.begin(), request.end(), md_request(request.size()));
    const char* answer = md_call(request.size());
    // The answer's length comes from md_answer_size, not from a search for NUL, and the bytes are
    // copied into a string of the test's own.
    return {answer, md_answer_size()};
}

// ASSERT cannot be used in a function that returns a value, so a failed parse is recorded here and
// the caller goes on with a default JsonValue.
JsonValue parsed(const std::string& text) {
    const auto value = JsonValue::parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(JsonValue());
}

// Every double comes back to its last bit, -0 with its sign: the edges of each range, and random
// bit patterns, which are mostly far from every simple decimal.
TEST(Json, EveryDoubleComesBackExactly) {
    using L = std::numeric_limits<double>;
    // Several of these sit on an edge of rounding: 9007199254740993 is 2^53 + 1, which no double
    // holds, and 1e23 lies exactly midway between two doubles. min * (1 - epsilon) is the largest
    // subnormal, and so is the last literal.
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.1,
                               1.0 / 3,
                               L::max(),
                               -L::max(),
                               L::min(),
                               L::denorm_min(),
                               -L::denorm_min(),
                               L::min() * (1 - L::epsilon()),
                               9007199254740993.0,
                               1e23,
                               5e-324,
                               2.2250738585072009e-308};
    std::mt19937_64 random(30);
    while (values.size() < 200000) {
        double v;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        // Patterns with all exponent bits set are infinities or NaNs, about 1 in 2048. They have
        // no JSON number and are checked apart, after the loop.
        if (std::isfinite(v))
            values.push_back(v);
    }
    for (const double v : values) {
        const std::string text = JsonObject().real("v", v).done();
        const std::optional<double> back = parsed(text).member("v")->real();
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(bitsOf(*back), bitsOf(v)) << text;
    }
    // JSON has no word for NaN or an infinity, so both are written as null.
    EXPECT_EQ(JsonObject().real("v", std::nan("")).real("w", -INFINITY).done(), R"({"v":null,"w":null})");
}

// Strings as JavaScript's JSON.stringify writes them come back as the bytes the browser's UTF-8
// encoder would give; what is no JSON is refused whole.
TEST(Json, ReadsStringsAsTheBrowserEncodesThem) {
    struct Row {
        const char* name;
        std::string json;
        std::optional<std::string> text; // nothing: refused
    };
    // The surrogate pair works out as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in
    // UTF-8. A lone half becomes U+FFFD, the bytes EF BF BD. The row with NUL gives its length,
    // since the literal would otherwise end at the first byte.
    const Row rows[] = {
        {"plain UTF-8", R"("１２.5")", "１２.5"},
        {"escapes", R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
        {"NUL and controls", R"("\u0000\u001f")", std::string("\0\x1f", 2)},
        {"a pair of surrogates", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", R"("\ud83dx")", "\xEF\xBF\xBDx"},
        {"a lone low surrogate", R"("\ude00")", "\xEF\xBF\xBD"},
        {"a high surrogate before another escape", R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
        {"blanks around", " \t\r\n\"x\" ", "x"},
        {"a raw line break", "\"a\nb\"", std::nullopt},
        {"an unknown escape", R"("\x41")", std::nullopt},
        {"a short \\u", R"("\u12")", std::nullopt},
        {"unclosed", R"("abc)", std::nullopt},
        {"something after", R"("a" "b")", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto value = JsonValue::parse(row.json);
        if (!row.text) {
            EXPECT_FALSE(value) << row.name;
            continue;
        }
        ASSERT_TRUE(value && value->string()) << row.name;
        EXPECT_EQ(*value->string(), *row.text) << row.name;
    }
}

TEST(Json, ReadsOnlyJsonNumbersAndObjects) {
    for (const char* good :
         {"0", "-0", "12", "-1.5e+3", "1E-2", "[1,{\"a\":[]},null,true,false]", "{}", "{\"a\":{}}"})
        EXPECT_TRUE(JsonValue::parse(good)) << good;
    // The last text follows the grammar; it is refused for the depth of its nesting.
    for (const char* bad : {"01", "1.", ".5", "+1", "-", "1e", "1e+", "0x10", "NaN", "{\"a\"}", "{\"a\":1,}",
                            "[1,]", "{a:1}", "tru", "", "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]"})
        EXPECT_FALSE(JsonValue::parse(bad)) << bad;
    EXPECT_EQ(parsed("2147483647").int32(), 2147483647);
    EXPECT_EQ(parsed("-2147483648").int32(), -2147483648);
    // One above the largest int32 gives nothing instead of wrapping round.
    EXPECT_EQ(parsed("2147483648").int32(), std::nullopt);
    // The way the number is written counts: a fraction, even .0, makes it no int32.
    EXPECT_EQ(parsed("1.0").int32(), std::nullopt);
    // The text is a valid JSON number, so it parses, but it lies beyond the largest double, about
    // 1.8e308, and real gives nothing instead of infinity.
    EXPECT_EQ(parsed("1e400").real(), std::nullopt);
    EXPECT_EQ(parsed(R"({"a":1,"a":2})").member("a")->int32(), 2); // the last, as JSON.parse takes it
}

// The record crosses from the page to a worker once: the worker's run on the page's inputs gives
// the texts and the record that a run on the page itself gives.
TEST(Bridge, ARunOnInputsFromAnotherEngineIsTheRunOnThePage) {
    // Values that a careless trip through text would change: a negative zero, a subnormal, and a
    // number that needs 17 digits.
    const char* typed[][2] = {{"NSamples1", "9"},        {"Mean1Edit", "-0"},
                              {"Sd1Edit", "6.1"},        {"NSamples2", "$0B"},
                              {"Mean2Edit", "4.1e-320"}, {"Sd2Edit", "0.30000000000000004"}};
    for (const auto& [field, text] : typed) {
        const std::string request =
            JsonObject().text("call", "checkField").text("field", field).text("text", text).done();
        EXPECT_EQ(call(request), R"({"accepted":true})") << field;
    }
    const std::string inputs = call(R"({"call":"inputs"})");
    const TestRecord page = BridgeRecord();
    EXPECT_TRUE(std::signbit(page.Mean1));
    const std::string run = JsonObject()
                                .text("call", "run")
                                .text("level", "0.05")
                                .flag("twoSided", true)
                                .flag("sdKnown", false)
                                .text("separator", ".")
                                .done();
    const std::string onThePage = call(run);
    const TestRecord ranOnThePage = BridgeRecord();

    // Another engine: here the same one, its inputs typed over first.
    for (const auto& [field, text] : typed) {
        const std::string request =
            JsonObject().text("call", "checkField").text("field", field).text("text", "7").done();
        call(request);
    }
    // The closing brace of run is cut off, the inputs are added as one more member, unquoted
    // because they are JSON already, and the brace is put back. The fields now hold 7, so the
    // answers can agree only if the run takes the inputs it carries.
    const std::string inWorker = call(run.substr(0, run.size() - 1) + ",\"inputs\":" + inputs + "}");
    EXPECT_EQ(inWorker, onThePage);
    // Without this, two equal error answers would pass the comparison above.
    EXPECT_NE(onThePage.find(R"("outcome":"completed","texts":{"FValue":)"), std::string::npos) << onThePage;
    const TestRecord ranInWorker = BridgeRecord();
    EXPECT_TRUE(ranInWorker == ranOnThePage);
    for (const double TestRecord::*input :
         {&TestRecord::Mean1, &TestRecord::Mean2, &TestRecord::Sd1, &TestRecord::Sd2})
        EXPECT_EQ(bitsOf(ranInWorker.*input), bitsOf(ranOnThePage.*input));
}

TEST(Bridge, ARequestItCannotReadAnswersAnError) {
    const char* requests[] = {
        "",
        "{",
        R"({"call":"launch"})",
        R"({"text":"1"})",
        R"({"call":"narrow"})",
        R"({"call":"checkField","field":"Nowhere","text":"1"})",
        R"({"call":"run","level":"0.05","twoSided":true})",
        R"({"call":"run","level":"0.05","twoSided":true,"sdKnown":false,"inputs":{"Count1":1}})",
        R"({"call":"report","items":"all"})",
    };
    // A copy from before the requests: a refused one must leave the record as it was, even if some
    // of its members could be read.
    const TestRecord before = BridgeRecord();
    for (const char* request : requests) {
        const auto answer = JsonValue::parse(call(request));
        ASSERT_TRUE(answer) << request;
        EXPECT_TRUE(answer->member("error") && answer->member("error")->string()) << request;
    }
    EXPECT_TRUE(BridgeRecord() == before);
}

} // namespace
} // namespace meandiff::web
