#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace meandiff {

// Raised inside a run that was asked to stop. Not a user-facing error: whoever cancelled the run
// catches it and throws the run's copy of the record away.
class RunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "run cancelled"; }
};

// A progress bar's position in thousandths: terms done out of the terms expected, never past the
// end; 0 while nothing is expected. A run's expectation keeps the bar moving forward only: the
// F-test expects its own terms and the most the t sum can take, and the t sum, once the test is
// chosen, its own terms on top of those already done.
constexpr int progressPermille(std::int64_t done, std::int64_t toDo) {
    return toDo > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, toDo) * 1000 / toDo) : 0;
}

// Lets another thread follow a run's long sums and stop it. The sums look at it between blocks of
// a few thousand terms, outside their chain of dependent operations, so it costs them nothing
// measurable and never changes an operation or its order.
class RunControl {
public:
    // Asks the run to stop at its next checkpoint; safe from any thread.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

    // Progress of the run's sums, in terms: done (or skipped as unable to change the result) out of
    // the terms it expects to do. The expectation may shrink once the test is chosen.
    std::int64_t termsDone() const noexcept { return done_.load(std::memory_order_relaxed); }
    std::int64_t termsToDo() const noexcept { return toDo_.load(std::memory_order_relaxed); }
    // Terms a sum left out because they could no longer change it.
    std::int64_t termsSkipped() const noexcept { return skipped_.load(std::memory_order_relaxed); }

    // For the engine. A checkpoint counts the terms of the block just done and raises RunCancelled
    // when the run has been asked to stop.
    void expect(std::int64_t toDo) {
        toDo_.store(toDo, std::memory_order_relaxed);
        notify();
    }
    void checkpoint(std::int64_t terms) {
        done_.store(done_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
        notify();
        if (cancelled())
            throw RunCancelled();
    }
    void skip(std::int64_t terms) {
        done_.store(done_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
        skipped_.store(skipped_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
        notify();
    }

    // Called on the running thread after every change of the progress, for a watcher that must see
    // each step rather than sample them. Set before the run starts.
    void onProgress(std::function<void()> watcher) { watcher_ = std::move(watcher); }

private:
    void notify() {
        if (watcher_)
            watcher_();
    }

    // Written by the running thread only; read by anyone.
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> toDo_{0};
    std::atomic<std::int64_t> skipped_{0};
    std::atomic<bool> cancelled_{false};
    std::function<void()> watcher_;
};

} // namespace meandiff
