#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace meandiff::batch {

// The batch companion: reads a table of summary statistics (CSV or TSV, with a header row) from the
// file named in args or from in, runs the window's test on every row and writes one output row per
// input row to out: the input columns, then the test run, F, its probability, the statistic, df,
// p and the verdict, each number as the window shows it, and the message the window would show
// when the row could not be read or its run stopped. A summary goes to err.
//
// Returns 0 when every row was done, 1 when some row has an error, 2 when the command line, the
// file or the header is unusable (then nothing is written to out).
int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace meandiff::batch
