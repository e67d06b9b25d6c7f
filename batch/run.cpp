#include "batch/run.h"

#include "engine/fullwidth.h"

#include <algorithm>
#include <cctype>
#include <sched.h>

namespace meandiff::batch {
namespace {

// A block closes at this many rows or bytes of input: large enough that handing it over costs
// nothing next to its rows, small enough that the workers share the table evenly.
constexpr std::size_t MaxBlockRows = 1024;
constexpr std::size_t MaxBlockBytes = 256 * 1024;

// Whether a size cell may hold 100000 (0x10000 in hexadecimal) or more, whose sums take a millisecond
// and more: a quick look at its digits, no more. It only chooses where a block ends; the window's
// rule reads the number.
bool mayBeLarge(std::string_view cell) {
    std::string wide;
    if (std::any_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        wide = NarrowNumberText(cell);
        cell = wide;
    }
    std::size_t i = cell.find_first_not_of(" +");
    if (i == std::string_view::npos)
        return false;
    bool hex = false;
    if (cell[i] == '$' || cell[i] == 'x' || cell[i] == 'X') {
        hex = true;
        ++i;
    } else if (cell.substr(i, 2) == "0x" || cell.substr(i, 2) == "0X") {
        hex = true;
        i += 2;
    }
    while (i < cell.size() && cell[i] == '0')
        ++i;
    std::size_t digits = 0;
    while (i + digits < cell.size() && std::isxdigit(static_cast<unsigned char>(cell[i + digits])))
        ++digits;
    return digits >= (hex ? 5 : 6);
}

} // namespace

struct Runner::Block {
    std::string cells;                    // the rows' fields, one after the other
    std::vector<std::uint32_t> fieldEnds; // where each field ends in cells
    std::vector<std::uint32_t> rowEnds;   // where each row's fields end in fieldEnds
    std::vector<long> lines;              // each row's first line
    std::string out;                      // the output rows
    long failed = 0;
    bool ready = false;
    std::exception_ptr error;

    std::size_t rows() const { return rowEnds.size(); }
    void clear() {
        cells.clear();
        fieldEnds.clear();
        rowEnds.clear();
        lines.clear();
        out.clear();
        failed = 0;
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

Runner::Runner(const RowSetup& setup, TableWriter& writer, int threads)
    : setup_(setup), writer_(writer), threads_(static_cast<std::size_t>(std::max(1, threads))),
      maxInFlight_(2 * threads_ + 2), watches_(threads_), current_(std::make_unique<Block>()) {
    if (threads_ == 1) {
        ownRows_ = std::make_unique<RowRunner>(setup_);
        return;
    }
    workers_.reserve(threads_);
    for (std::size_t i = 0; i < threads_; ++i)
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

bool Runner::isLong(const std::vector<std::string>& fields) const {
    for (Column c : {N1, N2}) {
        const auto at = static_cast<std::size_t>(setup_.columns.at(c));
        if (at < fields.size() && mayBeLarge(fields[at]))
            return true;
    }
    return false;
}

void Runner::add(const std::vector<std::string>& fields, long line) {
    const bool isLongRow = isLong(fields);
    if (isLongRow && current_->rows() > 0)
        submit();
    Block& b = *current_;
    for (const std::string& field : fields) {
        b.cells += field;
        b.fieldEnds.push_back(static_cast<std::uint32_t>(b.cells.size()));
    }
    b.rowEnds.push_back(static_cast<std::uint32_t>(b.fieldEnds.size()));
    b.lines.push_back(line);
    ++rows_;
    if (isLongRow || b.rows() == MaxBlockRows || b.cells.size() >= MaxBlockBytes)
        submit();
}

void Runner::process(Block& block, RowRunner& rows, RowWatch& watch) {
    std::vector<std::string_view> fields;
    std::size_t field = 0, start = 0;
    for (std::size_t r = 0; r < block.rows(); ++r) {
        fields.clear();
        for (; field < block.rowEnds[r]; ++field) {
            fields.emplace_back(block.cells.data() + start, block.fieldEnds[field] - start);
            start = block.fieldEnds[field];
        }
        if (!rows.run(fields, block.lines[r], block.out, &watch))
            ++block.failed;
    }
    rowsDone_.fetch_add(static_cast<long>(block.rows()), std::memory_order_relaxed);
}

void Runner::submit() {
    if (threads_ == 1) {
        process(*current_, *ownRows_, watches_[0]);
        writer_.records(current_->out);
        failed_ += current_->failed;
        current_->clear();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(current_.get());
    }
    work_.notify_one();
    inFlight_.push_back(std::move(current_));
    current_ = spare();
    // Rows done go out as soon as they may; the caller waits only when too many are on their way.
    for (;;) {
        bool frontReady;
        {
            const std::lock_guard lock(mutex_);
            frontReady = inFlight_.front()->ready;
        }
        if (!frontReady && inFlight_.size() < maxInFlight_)
            return;
        retireFront();
        if (inFlight_.empty())
            return;
    }
}

// Waits for the first block on its way and writes its rows.
void Runner::retireFront() {
    Block& block = *inFlight_.front();
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&block] { return block.ready; });
    }
    if (block.error)
        std::rethrow_exception(block.error);
    writer_.records(block.out);
    failed_ += block.failed;
    spares_.push_back(std::move(inFlight_.front()));
    inFlight_.pop_front();
}

void Runner::finish() {
    if (current_->rows() > 0)
        submit();
    while (!inFlight_.empty())
        retireFront();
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
    for (const RowWatch& watch : watches_)
        if (auto row = watch.look())
            p.longRows.push_back(*row);
    return p;
}

} // namespace meandiff::batch
