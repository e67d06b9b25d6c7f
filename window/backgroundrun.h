#pragma once

#include "engine/stats/runcontrol.h"
#include "engine/stats/testrecord.h"
#include "engine/texts/session.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QEventLoop;
class QWidget;
class TProgressBox;

// One run of the test on a worker thread, on a copy of the record, so that the window stays alive
// and a cancelled run leaves nothing behind. The worker performs exactly the operations a run on
// the user-interface thread would, so the digits are the same.
class BackgroundRun {
public:
    // The run writes its texts in format, a copy of the caller's, so that nothing it reads changes under it.
    BackgroundRun(const meandiff::TestRecord& record, meandiff::WindowChoices choices,
                  meandiff::NumberFormat format);
    ~BackgroundRun(); // cancels a run still going and waits for its thread
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Returns how the run ended once it has. Meanwhile the user-interface thread handles its events (the
    // caller keeps input away from its window); once the run has taken boxDelay, the progress box
    // shows, centred on owner. A run that ends within a few milliseconds is waited for directly.
    meandiff::RunReport wait(QWidget* owner, std::chrono::milliseconds boxDelay);

    // Asks the run to stop at its next checkpoint, within a fraction of a millisecond.
    void cancel() { control_.cancel(); }

    // After wait: the run's copy of the record, as the window commits it (for a failed run with the
    // steps it completed; unchanged by a refused or cancelled one).
    const meandiff::TestRecord& record() const { return record_; }

    // The box while it is shown, for tests.
    TProgressBox* progressBox() const { return box_; }

private:
    void work();
    bool finished();

    meandiff::TestRecord record_;
    const meandiff::WindowChoices choices_;
    const meandiff::NumberFormat format_;
    meandiff::RunControl control_;
    meandiff::RunReport report_;
    TProgressBox* box_ = nullptr;

    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    QEventLoop* loop_ = nullptr; // woken by the worker when it ends; guarded by mutex_
    std::thread thread_;         // last: starts once everything above exists
};
