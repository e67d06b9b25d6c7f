#pragma once

#include "batch/columns.h"
#include "batch/options.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace meandiff::batch {

// The run over the table's rows: each row's input fields, the window's answers and the standard
// answers, written a block of rows at a time.
class Runner {
public:
    Runner(const std::vector<std::string>& header, const ColumnMap& columns, TableFormat format,
           const Options& options, std::ostream& out);
    ~Runner();

    void writeHeader();
    // Runs one row and queues its output row; returns whether the window's run was done.
    bool row(std::vector<std::string>& fields);
    // Writes every row queued so far and flushes the output.
    void finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace meandiff::batch
