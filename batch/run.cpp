#include "batch/run.h"

#include <algorithm>
#include <sched.h>

namespace meandiff::batch {
namespace {

// A block closes at this many rows or bytes of input: large enough that handing it over costs
// nothing next to its rows, small enough that the workers share the table evenly.
constexpr std::size_t MaxBlockRows = 1024;
constexpr std::size_t MaxBlockBytes = 256 * 1024;

} // namespace

struct Runner::Block {
    std::string cells;                              // the rows' fields, one after the other
    std::vector<std::uint32_t> fieldEnds;           // where each field ends in cells
    std::vector<std::uint32_t> rowEnds;             // where each row's fields end in fieldEnds
    std::vector<std::uint32_t> backslashed;         // fields (in fieldEnds) quoted with backslashes
    std::vector<long> lines;                        // each row's first line
    std::uint64_t inputEnd = 0;                     // where the input stands after the block's last row
    std::string out;                                // the output rows
    std::vector<std::pair<long, Message>> problems; // rows not done: line and message
    long failed = 0;
    long windowless = 0;
    bool ready = false;
    std::exception_ptr error;

    bool isLong = false; // holds a row whose sums are long, and no other

    std::size_t rows() const { return rowEnds.size(); }
    void clear() {
        cells.clear();
        fieldEnds.clear();
        rowEnds.clear();
        backslashed.clear();
        lines.clear();
        inputEnd = 0;
        out.clear();
        problems.clear();
        failed = 0;
        windowless = 0;
        isLong = false;
        ready = false;
        error = nullptr;
    }
};

int AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

Runner::Runner(const RowSetup& setup, TableWriter& writer, int threads, RowReport report)
    : setup_(setup), writer_(writer), report_(std::move(report)),
      threads_(static_cast<std::size_t>(std::max(1, threads))), watches_(threads_),
      ownRows_(std::make_unique<RowRunner>(setup_)), current_(std::make_unique<Block>()) {
    // This thread reads, writes and runs rows too: it makes one of the threads asked for.
    workers_.reserve(threads_ - 1);
    for (std::size_t i = 0; i + 1 < threads_; ++i)
        workers_.emplace_back(&Runner::work, this, i);
}

Runner::~Runner() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (RowWatch& watch : watches_)
        watch.cancel();
    work_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

std::unique_ptr<Runner::Block> Runner::spare() {
    if (spares_.empty())
        return std::make_unique<Block>();
    std::unique_ptr<Block> block = std::move(spares_.back());
    spares_.pop_back();
    block->clear();
    return block;
}

// The rule of IsLongRow on a quick look at the cells, before the window's rules read the whole row:
// the sizes by the same integer rule, known_sd as the row reads it.
bool Runner::isLong(const std::vector<std::string>& fields) const {
    const auto cell = [&](Column c) -> std::optional<std::string_view> {
        const auto at = static_cast<std::size_t>(setup_.columns.at(c));
        return at < fields.size() ? std::optional<std::string_view>(fields[at]) : std::nullopt;
    };
    const char decimal = setup_.rules.decimal;
    const auto size = [&](Column c) { return cell(c) ? SizeValue(*cell(c), decimal).value_or(0) : 0; };
    std::string storage;
    const bool knownSd =
        KnownSdValue(ChoiceValue(cell(KnownSd), setup_.rules.defaults.knownSd, storage), decimal)
            .value_or(false);
    return IsLongRow(size(N1), size(N2), knownSd);
}

void Runner::add(const std::vector<std::string>& fields, const std::vector<std::size_t>& backslashed,
                 long line, std::uint64_t position) {
    const bool isLongRow = setup_.rules.windowAnswers && isLong(fields);
    if (isLongRow && current_->rows() > 0)
        submit();
    Block& b = *current_;
    for (const std::size_t field : backslashed)
        b.backslashed.push_back(static_cast<std::uint32_t>(b.fieldEnds.size() + field));
    for (const std::string& field : fields) {
        b.cells += field;
        b.fieldEnds.push_back(static_cast<std::uint32_t>(b.cells.size()));
    }
    b.rowEnds.push_back(static_cast<std::uint32_t>(b.fieldEnds.size()));
    b.lines.push_back(line);
    b.inputEnd = position;
    b.isLong = isLongRow;
    ++rows_;
    if (isLongRow || b.rows() == MaxBlockRows || b.cells.size() >= MaxBlockBytes)
        submit();
}

void Runner::process(Block& block, RowRunner& rows, RowWatch& watch) {
    std::vector<std::string_view> fields;
    std::vector<std::size_t> backslashed;
    std::size_t field = 0, start = 0, quoted = 0;
    for (std::size_t r = 0; r < block.rows(); ++r) {
        fields.clear();
        backslashed.clear();
        const std::size_t first = field;
        for (; field < block.rowEnds[r]; ++field) {
            fields.emplace_back(block.cells.data() + start, block.fieldEnds[field] - start);
            start = block.fieldEnds[field];
        }
        for (; quoted < block.backslashed.size() && block.backslashed[quoted] < field; ++quoted)
            backslashed.push_back(block.backslashed[quoted] - first);
        RowOutcome outcome = rows.run(fields, backslashed, block.lines[r], block.out, &watch);
        if (outcome.end == RowOutcome::End::NoWindowAnswers)
            ++block.windowless;
        if (outcome.end == RowOutcome::End::Failed) {
            ++block.failed;
            if (report_)
                block.problems.emplace_back(block.lines[r], std::move(outcome.problem));
        }
    }
    rowsDone_.fetch_add(static_cast<long>(block.rows()), std::memory_order_relaxed);
}

void Runner::submit() {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(current_.get());
    }
    work_.notify_one();
    rowsInFlight_ += current_->rows();
    bytesInFlight_ += current_->cells.size();
    inFlight_.push_back(std::move(current_));
    current_ = spare();
    drain(false);
}

// Whether reading must wait for rows on their way. A block of a long row counts for its one row,
// so that reading goes on to find the next long rows while one runs.
bool Runner::full() const {
    return rowsInFlight_ >= 3 * threads_ * MaxBlockRows || bytesInFlight_ >= 3 * threads_ * MaxBlockBytes ||
           inFlight_.size() >= 32 * threads_;
}

// Writes the blocks done at the front. While reading must wait (or, with all, while any block is on
// its way), runs on this thread the oldest block no worker has taken yet, one of ordinary rows
// first, or else waits for the front block.
void Runner::drain(bool all) {
    for (;;) {
        Block* mine = nullptr;
        {
            std::unique_lock lock(mutex_);
            while (!inFlight_.empty() && inFlight_.front()->ready) {
                lock.unlock();
                retireFront();
                lock.lock();
            }
            if (all ? inFlight_.empty() : !full())
                return;
            auto take = std::find_if(queue_.begin(), queue_.end(), [](const Block* b) { return !b->isLong; });
            if (take == queue_.end())
                take = queue_.begin();
            if (take != queue_.end()) {
                mine = *take;
                queue_.erase(take);
            } else {
                Block& front = *inFlight_.front();
                ready_.wait(lock, [&front] { return front.ready; });
            }
        }
        if (mine) {
            process(*mine, *ownRows_, watches_.back());
            const std::lock_guard lock(mutex_);
            mine->ready = true;
        }
    }
}

// Writes the rows of the first block on its way, which is done.
void Runner::retireFront() {
    Block& block = *inFlight_.front();
    if (block.error)
        std::rethrow_exception(block.error);
    writer_.records(block.out);
    for (const auto& [line, message] : block.problems)
        report_(line, message);
    failed_ += block.failed;
    windowless_ += block.windowless;
    inputDone_.store(block.inputEnd, std::memory_order_relaxed);
    rowsInFlight_ -= block.rows();
    bytesInFlight_ -= block.cells.size();
    spares_.push_back(std::move(inFlight_.front()));
    inFlight_.pop_front();
}

void Runner::finish() {
    if (current_->rows() > 0)
        submit();
    drain(true);
    writer_.flush();
}

void Runner::work(std::size_t index) {
    RowRunner rows(setup_);
    for (;;) {
        Block* block;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            block = queue_.front();
            queue_.pop_front();
        }
        try {
            process(*block, rows, watches_[index]);
        } catch (...) {
            block->error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            block->ready = true;
        }
        ready_.notify_one();
    }
}

Progress Runner::progress() const {
    Progress p;
    p.rows = rowsDone_.load(std::memory_order_relaxed);
    p.input = inputDone_.load(std::memory_order_relaxed);
    for (const RowWatch& watch : watches_)
        if (auto row = watch.look())
            p.longRows.push_back(*row);
    return p;
}

} // namespace meandiff::batch
