#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace meandiff {

// Raised inside a run that was asked to stop. Not a user-facing error: whoever cancelled the run
// catches it and throws the run's copy of the record away.
class RunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "run cancelled"; }
};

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

    // Called on the running thread at every checkpoint, once its terms are counted. For a run that no
    // other thread can watch while it computes (in a Web Worker): it reports its progress from here.
    using Listener = void (*)(const RunControl& control, void* context);
    void listen(Listener listener, void* context) noexcept {
        listener_ = listener;
        listenerContext_ = context;
    }

    // For the engine. A checkpoint counts the terms of the block just done and raises RunCancelled
    // when the run has been asked to stop.
    void expect(std::int64_t toDo) noexcept { toDo_.store(toDo, std::memory_order_relaxed); }
    void checkpoint(std::int64_t terms) {
        done_.store(done_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
        if (listener_)
            listener_(*this, listenerContext_);
        if (cancelled())
            throw RunCancelled();
    }
    void skip(std::int64_t terms) noexcept {
        done_.store(done_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
        skipped_.store(skipped_.load(std::memory_order_relaxed) + terms, std::memory_order_relaxed);
    }

private:
    // Written by the running thread only; read by anyone.
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> toDo_{0};
    std::atomic<std::int64_t> skipped_{0};
    std::atomic<bool> cancelled_{false};
    Listener listener_ = nullptr;
    void* listenerContext_ = nullptr;
};

} // namespace meandiff
