#pragma once

#include <chrono>
#include <iosfwd>

namespace meandiff::batch {

// "rows done, rows per second" on one line of a terminal, once a run has lasted a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void row(long rows);
    // Clears the line before the summary takes its place.
    void end();

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& err_;
    const bool enabled_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
    bool shown_ = false;
};

} // namespace meandiff::batch
