#pragma once

#include "batch/batch.h"
#include "batch/table.h"

#include <sstream>
#include <string>
#include <vector>

namespace meandiff::batch {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// One run of the batch program on a table given as text, its output and messages captured.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = {},
                   const Environment& environment = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = runBatch(args, in, out, err, environment);
    return {status, out.str(), err.str()};
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        l.push_back(line);
    return l;
}

inline std::vector<std::vector<std::string>> records(const std::string& text, TableFormat format) {
    std::istringstream in(text);
    TableReader reader(in, format);
    std::vector<std::vector<std::string>> all;
    for (std::vector<std::string> fields; reader.next(fields);)
        all.push_back(fields);
    return all;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace meandiff::batch
