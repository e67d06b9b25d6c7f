/*
 * Lets one thread follow and stop the row another is computing, and shows the progress of a run
 * from a thread of its own. RowWatch guards a borrowed RunControl with a mutex between begin and
 * end. ProgressLine sleeps on a condition variable, asks the function given to start for the
 * figures, and hands the finished text to the UserOutput.
 */
#include "batch/progress.h"

#include "engine/stats/runcontrol.h"

#include <algorithm>
#include <cmath>

namespace meandiff::batch {

// The control is borrowed and must live until end(). A cancel that came between rows is remembered
// and reaches the next row here.
void RowWatch::begin(long line, RunControl& control) {
    const std::lock_guard lock(mutex_);
    line_ = line;
    control_ = &control;
    if (cancelled_)
        control.cancel();
}

// Waits for a look or cancel still using the control; once this returns, neither touches it.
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

void RowWatch::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (control_)
        control_->cancel();
}

ProgressLine::ProgressLine(UserOutput& output, std::uint64_t inputSize, std::chrono::milliseconds after,
                           std::chrono::milliseconds every)
    : output_(output), inputSize_(inputSize), after_(after), every_(every) {}

ProgressLine::~ProgressLine() { end(); }

// Does nothing while the thread runs. look is called on that thread, so what it reads must stay
// valid until end().
void ProgressLine::start(std::function<Progress()> look) {
    if (thread_.joinable())
        return;
    look_ = std::move(look);
    stop_ = false;
    thread_ = std::thread(&ProgressLine::run, this);
}

void ProgressLine::end() {
    if (thread_.joinable()) {
        {
            // Set under the mutex, so that the thread cannot miss it between its test and its
            // sleep. The lock is released before join, as the thread needs it to wake; the line is
            // cleared after join, when no new one can follow.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    output_.clearProgress();
}

namespace {

// "3 s", "4 min", "1 h 5 min": a time left as a person reads it, rounded up.
std::string duration(double seconds, bool ja) {
    // 99.2 s rounds up to 100 and so reads "2 min"; 5941 s makes 100 minutes, "1 h 40 min".
    const auto s = static_cast<long>(std::ceil(seconds));
    if (s < 100)
        return std::to_string(s) + (ja ? " 秒" : " s");
    const long minutes = (s + 59) / 60;
    if (minutes < 100)
        return std::to_string(minutes) + (ja ? " 分" : " min");
    return std::to_string(minutes / 60) + (ja ? " 時間 " : " h ") + std::to_string(minutes % 60) +
           (ja ? " 分" : " min");
}

} // namespace

std::string ProgressLine::Text(const Progress& progress, double seconds, std::uint64_t inputSize,
                               Language language) {
    const bool ja = language == Language::Japanese;
    const std::string rows = std::to_string(progress.rows);
    const std::string rate = std::to_string(static_cast<long>(static_cast<double>(progress.rows) / seconds));
    std::string text =
        ja ? "meandiff-batch: " + rows + " 行、毎秒 " + rate + " 行"
           : "meandiff-batch: " + rows + (progress.rows == 1 ? " row, " : " rows, ") + rate + " rows/s";
    // The share of the input done; the time left as the bytes go on at the rate they went so far.
    if (inputSize > 0 && progress.input > 0) {
        // Held at 1 where more has been read than the size foretold, so the time left never falls
        // below 0. With a quarter done in 30 s, 30 * 0.75 / 0.25 leaves 90 s.
        const double share =
            std::min(1.0, static_cast<double>(progress.input) / static_cast<double>(inputSize));
        const std::string percent = std::to_string(static_cast<int>(share * 100));
        const std::string left = duration(seconds * (1 - share) / share, ja);
        text += ja ? "、" + percent + "% 完了、残り約 " + left
                   : ", " + percent + "% done, about " + left + " left";
    }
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
    // True only when end() came first: a run shorter than after_ shows no line.
    if (wake_.wait_until(lock, start + after_, [this] { return stop_; }))
        return;
    do {
        // The floor keeps Text from dividing by zero when after_ is 0.
        const double seconds = std::max(1e-3, std::chrono::duration<double>(Clock::now() - start).count());
        output_.progress(Text(look_(), seconds, inputSize_, output_.language()));
    } while (!wake_.wait_for(lock, every_, [this] { return stop_; }));
}

} // namespace meandiff::batch
