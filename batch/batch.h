#pragma once

#include "batch/messages.h"

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace meandiff::batch {

// What the batch companion takes from the process around it.
struct Environment {
    Language language = Language::English; // of --help and of the messages on err
    // A progress line on err once a run has lasted progressAfter, unless the table goes to the same
    // terminal, where the line would land among its rows.
    bool progress = false;
    std::chrono::milliseconds progressAfter{1000};
    std::chrono::milliseconds progressEvery{250}; // how often the line is redrawn
    int inputFd = -1;                             // the file behind in, if any: -o may not name it
    int outputFd = -1;                            // the file behind out, if any
    int errorFd = -1;                             // the file behind err, if any
    std::string charset = {}; // of the user's terminal, for --help and the messages on err; empty: UTF-8
};

// The batch companion: reads a table of summary statistics (CSV or TSV, with a header row) from the
// file named in args or from in, runs the window's test on every row and writes one output row per
// input row, to out or to the file of -o: every input column unchanged, then the window's answers
// (the test run, F, its probability, the statistic, df, p and the verdict, each number with the
// window's digits, and the message the window would show when the row could not be read or its run
// stopped), then the standard answers (difference, standard error, confidence interval, exact df
// and p, the variance-ratio p and Hedges' g). A summary goes to err.
//
// Returns 0 when every row was done, 1 when some row has an error, 2 when the command line, the
// file, its header or the output is unusable (then the run stops there; with -o nothing is left
// under the output's name).
int runBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
             const Environment& environment = {});

} // namespace meandiff::batch
