// The same table as R and pandas write it (tests/batch/exports/make_exports.sh made the files, which
// the tests read as stored): write.csv, write.csv2, write.table with its backslash-escaped quotes,
// pandas' to_csv with na_rep='NA' and with float_format='%.3f'.
#include "tests/batch/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace meandiff::batch {
namespace {

std::string exportFile(const std::string& name) {
    std::ifstream file(std::string(EXPORTS_FOLDER) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Export {
    const char* file;
    std::vector<std::string> args;
    TableFormat format;
};
const Export Exports[] = {
    {"r_write_csv.csv", {}, TableFormat::Csv},
    {"r_write_csv2.csv", {"--separator=;", "--decimal=,"}, TableFormat{';'}},
    {"r_write_table.tsv", {"--format=tsv"}, TableFormat::Tsv},
    {"pandas_na_rep.csv", {}, TableFormat::Csv},
    {"pandas_float_format.csv", {}, TableFormat::Csv},
};

// Two outputs the same field for field, but the standard answers' numbers, whose last digits come from
// the platform's C library (on arm64 a few differ in the 16th or 17th digit), within 1e-15 relative.
void expectSameTable(const std::vector<std::vector<std::string>>& got,
                     const std::vector<std::vector<std::string>>& expected, const std::string& name) {
    ASSERT_EQ(got.size(), expected.size()) << name;
    const std::vector<std::string>& header = expected.at(0);
    for (std::size_t row = 0; row < got.size(); ++row) {
        ASSERT_EQ(got[row].size(), header.size()) << name << " row " << row;
        for (std::size_t i = 0; i < header.size(); ++i) {
            const std::string where = name + " row " + std::to_string(row) + " " + header[i];
            std::string g = got[row][i], x = expected[row][i];
            // diff to hedges_g: the eight numbers before the two verdict words at the end
            const bool standard = row > 0 && i + 10 >= header.size() && i + 2 < header.size() && !x.empty() &&
                                  x != "inf" && x != "-inf";
            if (!standard) {
                EXPECT_EQ(g, x) << where;
                continue;
            }
            std::replace(g.begin(), g.end(), ',', '.');
            std::replace(x.begin(), x.end(), ',', '.');
            EXPECT_NEAR(number(g), number(x), 1e-15 * std::fabs(number(x))) << where;
        }
    }
}

// Every row reads but the one whose n2 is missing: sizes written 1e+05 and 200000.0, NA and empty
// cells in the optional columns, levels written 0.050, backslash-escaped quotes. The outputs are
// this program's, as stored beside the exports (each row checked against R's t.test).
TEST(Exports, EveryExportOfRAndPandasReads) {
    for (const Export& e : Exports) {
        std::vector<std::string> args = e.args;
        args.push_back("-");
        const Outcome r = run(args, exportFile(e.file));
        const std::string name(e.file);
        EXPECT_EQ(r.status, 1) << name;
        expectSameTable(records(r.out, e.format),
                        records(exportFile(name.substr(0, name.rfind('.')) + ".expected"), e.format), name);
        EXPECT_EQ(r.err,
                  "meandiff-batch: line 7: n2 is missing" +
                      std::string(name == "pandas_float_format.csv" ? "" : " ('NA')") +
                      "\nmeandiff-batch: 6 rows, 5 done, 1 with errors, 2 without the window's answers (a "
                      "level or mu it has no test for)\n")
            << name;
    }
}

// R's three exports hold the same digits: their answers are the same, row for row, the decimal
// commas of write.csv2 aside; and write.table's cells with escaped quotes come back as they came.
TEST(Exports, RsExportsGiveTheSameAnswers) {
    std::vector<std::vector<std::vector<std::string>>> answers;
    for (const Export& e : Exports) {
        if (std::string(e.file).rfind("r_", 0) != 0)
            continue;
        std::vector<std::string> args = e.args;
        args.push_back("-");
        std::vector<std::vector<std::string>> table = records(run(args, exportFile(e.file)).out, e.format);
        for (std::vector<std::string>& row : table) {
            row.erase(row.begin(), row.end() - 18); // the answers' columns
            if (e.format.separator == ';')
                for (std::string& field : row)
                    std::replace(field.begin(), field.end(), ',', '.');
        }
        answers.push_back(table);
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);

    const std::string written = run({"--format=tsv", "-"}, exportFile("r_write_table.tsv")).out;
    EXPECT_TRUE(contains(written, "\n\"a \\\"q\\\" b\"\t1e+05\t")) << written;
    EXPECT_TRUE(contains(written, "\n\"say \\\"hi\\\"\"\t25\t")) << written;
}

} // namespace
} // namespace meandiff::batch
