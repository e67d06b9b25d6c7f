/*
 * Lets other threads see and stop the long row a worker is computing, and draws the state of the
 * run on one terminal line. A RowWatch lends out the row's control under its mutex between begin
 * and end. A ProgressLine runs a thread that calls the given look function and redraws until end
 * stops and joins it.
 */
#include "batch/progress.h"

#include "engine/stats/runcontrol.h"

#include <algorithm>

namespace meandiff::batch {

// The control must live until end(). A cancel that came before this row is passed on at once, so
// it is not lost between rows.
void RowWatch::begin(long line, RunControl& control) {
    const std::lock_guard lock(mutex_);
    line_ = line;
    control_ = &control;
    if (cancelled_)
        control.cancel();
}

// Waits for a look or cancel in progress, so the control can be destroyed once this returns.
void RowWatch::end() {
    const std::lock_guard lock(mutex_);
    control_ = nullptr;
}

std::optional<std::pair<long, double>> RowWatch::look() const {
    const std::lock_guard lock(mutex_);
    if (!control_)
        return std::nullopt;
    // The same position as the window's progress bar.
    return std::pair{line_, progressPermille(control_->termsDone(), control_->termsToDo()) / 1000.0};
}

// The flag is never cleared: a cancelled watch stays so.
void RowWatch::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (control_)
        control_->cancel();
}

ProgressLine::ProgressLine(UserOutput& output, bool enabled, std::chrono::milliseconds after,
                           std::chrono::milliseconds every)
    : output_(output), enabled_(enabled), after_(after), every_(every) {}

ProgressLine::~ProgressLine() { end(); }

void ProgressLine::start(std::function<Progress()> look) {
    // A second start while the thread runs does nothing; after end() a new one may begin.
    if (!enabled_ || thread_.joinable())
        return;
    look_ = std::move(look);
    stop_ = false;
    thread_ = std::thread(&ProgressLine::run, this);
}

void ProgressLine::end() {
    if (thread_.joinable()) {
        {
            // Set under the mutex so that the thread cannot miss it between its test and its wait;
            // released before the join, since the thread needs the mutex to leave.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    output_.clearProgress();
}

std::string ProgressLine::Text(const Progress& progress, double seconds, Language language) {
    const bool ja = language == Language::Japanese;
    const std::string rows = std::to_string(progress.rows);
    const std::string rate = std::to_string(static_cast<long>(static_cast<double>(progress.rows) / seconds));
    std::string text = ja ? "meandiff-batch: " + rows + " 行、毎秒 " + rate + " 行"
                          : "meandiff-batch: " + rows + " rows, " + rate + " rows/s";
    const char* separator = ja ? "、" : "; ";
    for (const auto& [line, share] : progress.longRows) {
        const std::string percent = std::to_string(static_cast<int>(share * 100));
        text += separator;
        text += ja ? std::to_string(line) + " 行目 " + percent + "%"
                   : "line " + std::to_string(line) + " at " + percent + "%";
        separator = ja ? "、" : ", ";
    }
    return text;
}

void ProgressLine::run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::unique_lock lock(mutex_);
    // A run that ends within the delay draws nothing.
    if (wake_.wait_until(lock, start + after_, [this] { return stop_; }))
        return;
    do {
        const double seconds = std::max(1e-3, std::chrono::duration<double>(Clock::now() - start).count());
        // The mutex is held while looking and drawing, so look must not call end(), which would
        // wait for it forever.
        output_.progress(Text(look_(), seconds, output_.language()));
    } while (!wake_.wait_for(lock, every_, [this] { return stop_; }));
}

} // namespace meandiff::batch
