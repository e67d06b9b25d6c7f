#pragma once

#include "batch/messages.h"
#include "batch/useroutput.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace meandiff {
class RunControl;
}

namespace meandiff::batch {

// A row whose sums are long, while a worker runs it: its line, and its run control, which follows
// the sums and can stop them.
class RowWatch {
public:
    void begin(long line, RunControl& control);
    void end();
    // The line of the long row in run and the share of its sums done, from 0 to 1.
    std::optional<std::pair<long, double>> look() const;
    // Stops the long row in run, if any, and every long row begun after.
    void cancel();

private:
    mutable std::mutex mutex_;
    long line_ = 0;
    RunControl* control_ = nullptr;
    bool cancelled_ = false;
};

// Where a run stands: the rows done, the bytes of the input they came from, and the long rows in run
// with the share of their sums done.
struct Progress {
    long rows = 0;
    std::uint64_t input = 0;
    std::vector<std::pair<long, double>> longRows;
};

// "rows done, rows per second", where the input's size is known the share of it done and the time
// left, and how far each long row has come, on one line of a terminal, redrawn every so often by a
// thread of its own once a run has lasted a while (most runs are over before then).
class ProgressLine {
public:
    // inputSize: the bytes of the input, 0 where unknown (a pipe).
    ProgressLine(UserOutput& output, std::uint64_t inputSize,
                 std::chrono::milliseconds after = std::chrono::seconds(1),
                 std::chrono::milliseconds every = std::chrono::milliseconds(250));
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Starts following a run; look tells where it stands and is called from the line's thread.
    void start(std::function<Progress()> look);
    // Stops, and clears the line before the summary takes its place.
    void end();

    // The line's text for a run that has lasted the given seconds, of an input of inputSize bytes
    // (0: unknown).
    static std::string Text(const Progress& progress, double seconds, std::uint64_t inputSize,
                            Language language);

private:
    void run();

    UserOutput& output_;
    const std::uint64_t inputSize_;
    const std::chrono::milliseconds after_;
    const std::chrono::milliseconds every_;
    std::function<Progress()> look_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace meandiff::batch
