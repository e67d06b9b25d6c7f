#pragma once

#include "batch/progress.h"
#include "batch/rows.h"
#include "batch/table.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace meandiff::batch {

// The cores this process may run on (at least 1).
int AvailableCores();

// The run over a table's rows, a block of rows at a time, on the given number of threads: the
// caller's, which reads and writes the table and runs blocks between, and workers for the rest.
// Output rows are written in input order. At most a few blocks per thread are on their way at any
// time, so memory stays flat whatever the table's length. A long row (IsLongRow) makes a block of its
// own, so that several such rows run side by side.
class Runner {
public:
    // Tells of a row whose window's run was not done, given its record's first line; called on the
    // caller's thread, in input order, as the rows are written.
    using RowReport = std::function<void(long line, const Message& message)>;

    Runner(const RowSetup& setup, TableWriter& writer, int threads, RowReport report = {});
    // Stops the workers; a long row still in run is cancelled.
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Queues one row, given its record's first line, the fields that wrote their quotes after a
    // backslash (TableReader::backslashed) and where the reader stands in the input after it; may
    // write rows done before it.
    void add(const std::vector<std::string>& fields, const std::vector<std::size_t>& backslashed, long line,
             std::uint64_t position);
    // Writes every row queued so far and flushes the output.
    void finish();

    long rows() const { return rows_; }
    // Rows not done, and rows whose standard answers stand in for the window's at a level or mu the
    // window has no test for; complete after finish.
    long failed() const { return failed_; }
    long withoutWindowsAnswers() const { return windowless_; }
    // Where the run stands; from any thread.
    Progress progress() const;

private:
    struct Block;
    bool isLong(const std::vector<std::string>& fields) const;
    void submit();
    bool full() const;
    void drain(bool all);
    void retireFront();
    void process(Block& block, RowRunner& rows, RowWatch& watch);
    void work(std::size_t index);
    std::unique_ptr<Block> spare();

    const RowSetup& setup_;
    TableWriter& writer_;
    RowReport report_;
    const std::size_t threads_;
    long rows_ = 0;
    long failed_ = 0;
    long windowless_ = 0;
    std::atomic<long> rowsDone_{0};
    std::atomic<std::uint64_t> inputDone_{0}; // where the input stands after the rows written
    std::vector<RowWatch> watches_;           // one for each thread that runs rows
    std::unique_ptr<RowRunner> ownRows_;      // with one thread
    std::unique_ptr<Block> current_;
    std::deque<std::unique_ptr<Block>> inFlight_; // in input order; the caller's thread only
    std::size_t rowsInFlight_ = 0;
    std::size_t bytesInFlight_ = 0;
    std::vector<std::unique_ptr<Block>> spares_;

    std::mutex mutex_; // guards queue_, stopping_ and each block's ready flag
    std::condition_variable work_;
    std::condition_variable ready_;
    std::deque<Block*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace meandiff::batch
