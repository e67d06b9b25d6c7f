#pragma once

#include "batch/columns.h"
#include "batch/encoding.h"
#include "batch/messages.h"
#include "batch/standard/standardanswers.h"
#include "batch/table.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace meandiff::batch {

// Defaults of the optional columns: known_sd, sided and alternative as their texts (no alternative
// stated where empty), level and mu as numbers.
struct Defaults {
    std::string knownSd = "0";
    std::string sided = "2";
    std::string alternative;
    double level = 0.05;
    double mu = 0;
};

struct Options {
    std::optional<TableFormat> format; // --format, or --separator, which comes first where both are given
    char decimal = '.';                // of the numbers read and written
    Defaults defaults;
    std::string file;   // empty or "-": standard input
    std::string output; // empty: standard output
    Encoding encoding = Encoding::Utf8;
    bool byteOrderMark = false;
    ColumnNamesGiven columnNames; // --columns: known columns read from columns of other names
    int threads = 0;              // 0: one for every core
    TestChoice test = TestChoice::Auto;
    bool windowOnly = false;
    bool standardOnly = false;
    bool help = false;
    bool version = false;
};

// The options and the file of a command line, options in any order; raises CommandLineError for one
// it cannot use.
Options ParseArgs(const std::vector<std::string>& args);

} // namespace meandiff::batch
