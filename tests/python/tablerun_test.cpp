// The Python module's own C++: a frame's columns as cells, and a table's rows on several threads, each
// row with its calculator's answers in its place. Run under the sanitizers too, where Python is not.
#include "python/cells.h"
#include "python/tablerun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace meandiff::python {
namespace {

using Kind = CellColumn::Kind;

TEST(FloatText, IsWhatNumpyAndToCsvWrite) {
    // Each text as numpy 1.24's astype(str) writes the value.
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {48, "48.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e-4, "0.0001"},
        {9.999e-5, "9.999e-05"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {2.0 / 3, "0.6666666666666666"},
        {-123456.789, "-123456.789"},
        {1e22, "1e+22"},
        {1.0 / 0.0, "inf"},
    };
    for (const auto& c : doubles) {
        std::string text;
        AppendFloatText(text, c.value);
        EXPECT_EQ(text, c.text) << c.text;
    }
    const struct {
        float value;
        const char* text;
    } floats[] = {{0.1f, "0.1"},    {1e-4f, "1e-04"},
                  {1e16f, "1e+16"}, {1e15f, "1000000000000000.0"},
                  {3e38f, "3e+38"}, {16777217.0f, "16777216.0"},
                  {-2.5f, "-2.5"}};
    for (const auto& c : floats) {
        std::string text;
        AppendFloatText(text, c.value);
        EXPECT_EQ(text, c.text) << c.text;
    }
}

TEST(CellColumn, ReadsStridedNumbersAndTextsAsToCsvWritesThem) {
    const double pairs[] = {9, 1.5, std::nan(""), 2.5}; // a column of a two-column block: 9, NaN
    const CellColumn floats = CellColumn::Numbers(Kind::Float64, pairs, 2 * sizeof(double));
    const std::int64_t ints[] = {-7, 12};
    const bool flags[] = {true, false};
    CellColumn::Texts texts;
    texts.add("９");
    texts.add("");
    std::string storage;
    EXPECT_EQ(floats.cell(0, storage), "9.0");
    EXPECT_EQ(floats.cell(1, storage), ""); // missing
    EXPECT_EQ(CellColumn::Numbers(Kind::Int64, ints, sizeof ints[0]).cell(1, storage), "12");
    EXPECT_EQ(CellColumn::Numbers(Kind::Bool, flags, sizeof flags[0]).cell(0, storage), "True");
    EXPECT_EQ(CellColumn::OfTexts(texts).cell(0, storage), "９");
    EXPECT_EQ(CellColumn::OfTexts(texts).cell(1, storage), "");
}

// A table of rows of every kind, each column in another of the kinds a frame holds.
struct Table {
    std::size_t rows = 3000;
    std::vector<std::int64_t> n1;
    std::vector<double> block; // mean1 and sd1 side by side, as a frame's float block holds columns
    std::vector<std::uint64_t> n2;
    std::vector<float> mean2;
    std::vector<double> sd2;
    std::vector<std::uint8_t> knownSd;
    CellColumn::Texts level, alternative;

    Table() {
        std::mt19937_64 random(31);
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        for (std::size_t r = 0; r < rows; ++r) {
            n1.push_back(static_cast<std::int64_t>(random() % 300) - 2); // a few below 1
            block.push_back(uniform(-50, 50));
            block.push_back(r % 97 == 0 ? 0 : uniform(0.1, 20));
            n2.push_back(1 + random() % 300);
            mean2.push_back(static_cast<float>(uniform(-50, 50)));
            sd2.push_back(r % 89 == 0 ? std::nan("") : uniform(0.1, 20));
            knownSd.push_back(random() % 5 == 0);
            const char* levels[] = {"", "0.05", "0.01", "0.1", "1.5", "abc"};
            level.add(levels[random() % 6]);
            const char* sides[] = {"", "", "", "greater", "less", "two-sided", "up"};
            alternative.add(sides[random() % 7]);
        }
    }

    TableColumns columns() const {
        TableColumns c;
        c[batch::N1] = CellColumn::Numbers(Kind::Int64, n1.data(), sizeof(std::int64_t));
        c[batch::Mean1] = CellColumn::Numbers(Kind::Float64, block.data(), 2 * sizeof(double));
        c[batch::Sd1] = CellColumn::Numbers(Kind::Float64, block.data() + 1, 2 * sizeof(double));
        c[batch::N2] = CellColumn::Numbers(Kind::UInt64, n2.data(), sizeof(std::uint64_t));
        c[batch::Mean2] = CellColumn::Numbers(Kind::Float32, mean2.data(), sizeof(float));
        c[batch::Sd2] = CellColumn::Numbers(Kind::Float64, sd2.data(), sizeof(double));
        c[batch::KnownSd] = CellColumn::Numbers(Kind::Bool, knownSd.data(), 1);
        c[batch::Level] = CellColumn::OfTexts(level);
        c[batch::Alternative] = CellColumn::OfTexts(alternative);
        return c;
    }
};

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(AnswerTable, EveryThreadCountGivesEachRowItsOwnAnswers) {
    const Table table;
    const TableColumns columns = table.columns();
    const batch::RowRules rules;
    // The answers of one thread that goes through the rows in order, one calculator for all.
    const TableAnswers one = AnswerTable(columns, table.rows, rules, batch::Language::English, 1, {});
    ASSERT_EQ(one.p.size(), table.rows);
    EXPECT_GT(one.errors.size(), 100u);
    EXPECT_GT(std::count_if(one.p.begin(), one.p.end(), [](double p) { return !std::isnan(p); }), 1000);
    for (const int threads : {2, 5, 16}) {
        const TableAnswers many =
            AnswerTable(columns, table.rows, rules, batch::Language::English, threads, {});
        EXPECT_EQ(many.test, one.test) << threads;
        EXPECT_EQ(many.verdict, one.verdict) << threads;
        EXPECT_EQ(many.verdictExact, one.verdictExact) << threads;
        EXPECT_EQ(many.testExact, one.testExact) << threads;
        EXPECT_EQ(many.errors, one.errors) << threads;
        const auto same = [&](const TableAnswers::Numbers& a, const TableAnswers::Numbers& b,
                              const char* name) {
            for (std::size_t r = 0; r < table.rows; ++r)
                ASSERT_EQ(bitsOf(a[r]), bitsOf(b[r])) << name << " of row " << r << " on " << threads;
        };
        same(many.f, one.f, "f");
        same(many.p, one.p, "p");
        same(many.df, one.df, "df");
        same(many.pExact, one.pExact, "p_exact");
        same(many.ciLow, one.ciLow, "ci_low");
        same(many.hedgesG, one.hedgesG, "hedges_g");
    }
    // Row by row, a calculator of its own gives each row what the table holds for it.
    batch::RowCalculator calculator(rules);
    std::array<std::string, batch::ColumnCount> storage;
    for (std::size_t r = 0; r < table.rows; r += 7) {
        batch::RowCells cells;
        for (std::size_t i = 0; i < 6; ++i)
            cells.inputs[i] = columns[i]->cell(r, storage[i]);
        cells.choices.knownSd = columns[batch::KnownSd]->cell(r, storage[6]);
        cells.choices.level = columns[batch::Level]->cell(r, storage[7]);
        cells.choices.alternative = columns[batch::Alternative]->cell(r, storage[9]);
        const batch::RowAnswers a = calculator.answers(cells);
        EXPECT_EQ(bitsOf(a.window ? WindowNumber(a.window->p) : std::nan("")), bitsOf(one.p[r])) << r;
        const double pExact = a.standard ? a.standard->pExact.value_or(std::nan("")) : std::nan("");
        EXPECT_EQ(bitsOf(pExact), bitsOf(one.pExact[r])) << r;
    }
}

// The answers of a table from columns of numbers and from the texts of their cells, side by side:
// every column the same, bit for bit, and the same errors.
void expectSameAnswers(const TableColumns& numbers, std::size_t rows, const batch::RowRules& rules,
                       const std::string& name) {
    TableColumns texts;
    std::array<CellColumn::Texts, batch::ColumnCount> written;
    for (std::size_t c = 0; c < batch::ColumnCount; ++c) {
        if (!numbers[c])
            continue;
        std::string storage;
        for (std::size_t r = 0; r < rows; ++r)
            written[c].add(numbers[c]->cell(r, storage));
        texts[c] = CellColumn::OfTexts(written[c]);
    }
    const TableAnswers a = AnswerTable(numbers, rows, rules, batch::Language::English, 3, {});
    const TableAnswers b = AnswerTable(texts, rows, rules, batch::Language::English, 3, {});
    EXPECT_EQ(a.errors, b.errors) << name;
    for (const auto& [column, codes] : {std::pair("test", &TableAnswers::test),
                                        {"verdict", &TableAnswers::verdict},
                                        {"verdict_exact", &TableAnswers::verdictExact},
                                        {"test_exact", &TableAnswers::testExact}})
        EXPECT_EQ(a.*codes, b.*codes) << name << " " << column;
    const std::pair<const char*, TableAnswers::Numbers TableAnswers::*> columns[] = {
        {"f", &TableAnswers::f},
        {"prob_f", &TableAnswers::probF},
        {"statistic", &TableAnswers::statistic},
        {"df", &TableAnswers::df},
        {"p", &TableAnswers::p},
        {"diff", &TableAnswers::diff},
        {"se", &TableAnswers::se},
        {"ci_low", &TableAnswers::ciLow},
        {"ci_high", &TableAnswers::ciHigh},
        {"df_exact", &TableAnswers::dfExact},
        {"p_exact", &TableAnswers::pExact},
        {"prob_f_exact", &TableAnswers::probFExact},
        {"hedges_g", &TableAnswers::hedgesG}};
    for (const auto& [column, values] : columns)
        for (std::size_t r = 0; r < (a.*values).size(); ++r)
            ASSERT_EQ(bitsOf((a.*values)[r]), bitsOf((b.*values)[r]))
                << name << " " << column << " of row " << r;
    // Rows of each kind: answered, and refused for a cell.
    EXPECT_GT(std::count_if(a.pExact.begin(), a.pExact.end(), [](double p) { return !std::isnan(p); }),
              static_cast<std::ptrdiff_t>(rows / 8))
        << name;
    EXPECT_GT(a.errors.size(), rows / 20) << name;
}

// A column of numbers hands a row code its values without their texts where it can (a mean, an SD
// or a size only where the window's answers are not asked, which read the texts; known_sd, a level
// and mu always): every row answers as it does from the texts to_csv writes, errors included. The
// values: the ends of the double range, subnormals, both zeros, infinities and NaN, whole numbers
// about 2^31, 2^53 and 2^64, fractions, and random doubles of every magnitude, in columns of each
// kind of number; choices the columns take and others.
TEST(AnswerTable, NumbersWithoutTheirTextsAnswerAsTheirTexts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.1,
                            9.5,
                            48.0,
                            0.4602660221324473, // read as the neighbouring double in extended precision
                            5e-324,
                            -1e-320,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            0x1p1023,
                            std::nextafter(0x1p1023, 0.0),
                            1e300,
                            1e-300,
                            1e16,
                            123456789012345678.0,
                            2147483647.0,
                            2147483648.0,
                            -2147483648.0,
                            -2147483649.0,
                            0x1p53 + 2,
                            0x1p63,
                            0x1p64,
                            inf,
                            -inf,
                            std::nan("")};
    const double levels[] = {
        0.05, 0.01, 0.1, 0.5, 0.0, 1.0, -0.0, 1.5, 5e-324, std::nextafter(1.0, 0.0), inf, std::nan("")};
    const double flags[] = {0.0, 1.0, 0.0, 1.0, -0.0, 0.5, 2.0, std::nan("")};
    const std::int64_t integers[] = {0,
                                     1,
                                     -1,
                                     2,
                                     30,
                                     2147483647,
                                     2147483648,
                                     -2147483648,
                                     -2147483649,
                                     (std::int64_t{1} << 53) + 1, // halfway between two doubles
                                     (std::int64_t{1} << 53) + 3,
                                     std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
    const std::uint64_t large[] = {std::numeric_limits<std::uint64_t>::max(), (std::uint64_t{1} << 63) + 1025,
                                   (std::uint64_t{1} << 63) + 1024, (std::uint64_t{1} << 63) + 3072};
    const std::size_t rows = 20000;
    std::mt19937_64 random(32);
    const auto pick = [&](double usual) {
        switch (random() % 4) {
        case 0:
            return edges[random() % std::size(edges)];
        case 1:
            return std::bit_cast<double>(random()); // any magnitude, NaN and infinities too
        default:
            return usual;
        }
    };
    // The six inputs and mu as floats, integers and unsigned integers; known_sd as floats, integers
    // and booleans; the level as floats.
    std::array<std::vector<double>, batch::ColumnCount> floats;
    std::array<std::vector<std::int64_t>, batch::ColumnCount> ints;
    std::array<std::vector<std::uint64_t>, batch::ColumnCount> unsigneds;
    std::vector<std::uint8_t> booleans;
    for (std::size_t r = 0; r < rows; ++r) {
        for (const std::size_t c : {0, 1, 2, 3, 4, 5, static_cast<int>(batch::Mu)}) {
            const bool size = c == batch::N1 || c == batch::N2;
            const double usual =
                size ? static_cast<double>(1 + random() % 200)
                     : std::uniform_real_distribution<double>(c == batch::Sd1 ? 0 : -50, 50)(random);
            floats[c].push_back(c == batch::Mu && random() % 2 ? 0.0 : pick(usual));
            const std::int64_t whole = random() % 3 ? static_cast<std::int64_t>(1 + random() % 200)
                                                    : integers[random() % std::size(integers)];
            ints[c].push_back(whole);
            unsigneds[c].push_back(random() % 5 ? static_cast<std::uint64_t>(whole)
                                                : large[random() % std::size(large)]);
        }
        // Mostly choices the row takes, the others now and then.
        const bool odd = random() % 4 == 0;
        floats[batch::KnownSd].push_back(odd ? flags[random() % std::size(flags)] : 0.0);
        ints[batch::KnownSd].push_back(odd ? static_cast<std::int64_t>(random() % 4) - 1 : 0);
        booleans.push_back(random() % 4 == 0);
        floats[batch::Level].push_back(odd ? levels[random() % std::size(levels)]
                                           : std::uniform_real_distribution<double>(0, 1)(random));
    }
    batch::RowRules standardOnly;
    standardOnly.windowAnswers = false;
    const auto numbers = [](Kind kind, const auto& values) {
        return CellColumn::Numbers(kind, values.data(), sizeof values[0]);
    };
    for (const Kind kind : {Kind::Float64, Kind::Int64, Kind::UInt64}) {
        TableColumns columns;
        for (const std::size_t c : {0, 1, 2, 3, 4, 5, static_cast<int>(batch::Mu)})
            columns[c] = kind == Kind::Float64 ? numbers(kind, floats[c])
                         : kind == Kind::Int64 ? numbers(kind, ints[c])
                                               : numbers(kind, unsigneds[c]);
        columns[batch::KnownSd] = kind == Kind::Float64 ? numbers(kind, floats[batch::KnownSd])
                                  : kind == Kind::Int64 ? numbers(kind, ints[batch::KnownSd])
                                                        : numbers(Kind::Bool, booleans);
        columns[batch::Level] = numbers(Kind::Float64, floats[batch::Level]);
        const std::string name = kind == Kind::Float64 ? "float64" : kind == Kind::Int64 ? "int64" : "uint64";
        expectSameAnswers(columns, rows, standardOnly, name);
        // With the window's answers too, on rows whose sums stay short: the inputs then come as texts,
        // the choices still as numbers.
        TableColumns shortRows = columns;
        std::vector<std::int64_t> sizes(rows);
        for (std::size_t r = 0; r < rows; ++r)
            sizes[r] = static_cast<std::int64_t>(1 + r % 150);
        for (const std::size_t c : {batch::N1, batch::N2})
            shortRows[c] = numbers(Kind::Int64, sizes);
        expectSameAnswers(shortRows, rows, batch::RowRules{}, name + " with the window's answers");
    }
}

TEST(AnswerTable, AnInterruptStopsTheRowsAndCancelsALongRun) {
    // Sizes whose sums take seconds, and more rows than a tenth of a second finishes.
    const std::size_t rows = 4000;
    std::vector<std::int64_t> sizes(rows, 1'000'000'000);
    std::vector<double> means(rows, 1.0), sds(rows, 2.0);
    means[0] = 1.0001;
    TableColumns columns;
    for (const batch::Column c : {batch::N1, batch::N2})
        columns[c] = CellColumn::Numbers(Kind::Int64, sizes.data(), sizeof(std::int64_t));
    for (const batch::Column c : {batch::Mean1, batch::Mean2})
        columns[c] = CellColumn::Numbers(Kind::Float64, means.data(), sizeof(double));
    for (const batch::Column c : {batch::Sd1, batch::Sd2})
        columns[c] = CellColumn::Numbers(Kind::Float64, sds.data(), sizeof(double));
    int asked = 0;
    EXPECT_THROW(AnswerTable(columns, rows, batch::RowRules{}, batch::Language::English, 2,
                             [&] { return ++asked == 1; }),
                 TableInterrupted);
    EXPECT_EQ(asked, 1);
}

TEST(AnswerTable, AnEmptyTableHasEmptyColumns) {
    const TableAnswers a = AnswerTable({}, 0, batch::RowRules{}, batch::Language::English, 4, {});
    EXPECT_TRUE(a.p.empty() && a.pExact.empty() && a.errors.empty());
}

} // namespace
} // namespace meandiff::python
