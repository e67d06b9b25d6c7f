#pragma once

#include "batch/table.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace meandiff::batch {

// A command line, file or header the run cannot use: the run stops before its first row.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Defaults of the optional columns, as their texts.
struct Defaults {
    std::string knownSd = "0";
    std::string level = "0.05";
    std::string sided = "2";
};

struct Options {
    std::optional<TableFormat> format;
    Defaults defaults;
    std::string file;   // empty or "-": standard input
    std::string output; // empty: standard output
    bool windowOnly = false;
    bool help = false;
    bool version = false;
};

// The options and the file of a command line; raises UsageError for one it cannot use.
Options ParseArgs(const std::vector<std::string>& args);

} // namespace meandiff::batch
