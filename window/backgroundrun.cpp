#include "window/backgroundrun.h"

#include "engine/texts/form.h"
#include "window/progressbox.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

// How long a run is waited for without handling events: ordinary runs take microseconds, and
// the window need not repaint for them.
constexpr std::chrono::milliseconds DirectWait{20};

} // namespace

BackgroundRun::BackgroundRun(const meandiff::TestRecord& record, meandiff::WindowChoices choices,
                             meandiff::NumberFormat format)
    : record_(record), choices_(std::move(choices)), format_(format), thread_([this] { work(); }) {}

BackgroundRun::~BackgroundRun() {
    control_.cancel();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundRun::work() {
    meandiff::RunReport report = meandiff::RunAndReport(record_, choices_, format_, &control_);
    const std::lock_guard lock(mutex_);
    report_ = std::move(report);
    done_ = true;
    ended_.notify_all();
    if (loop_)
        QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
}

bool BackgroundRun::finished() {
    const std::lock_guard lock(mutex_);
    return done_;
}

meandiff::RunReport BackgroundRun::wait(QWidget* owner, std::chrono::milliseconds boxDelay) {
    QEventLoop loop;
    {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, DirectWait, [this] { return done_; }))
            loop_ = &loop;
    }

    if (loop_) {
        // Freed with the wait, whatever ends it.
        const std::unique_ptr<TProgressBox> box(new TProgressBox(owner));
        QObject::connect(box.get(), &QDialog::rejected, box.get(), [this] { cancel(); });
        const auto update = [this, &box] {
            box->setProgress(control_.termsDone(), control_.termsToDo());
            if (!box->isVisible()) {
                // The box asks for the keyboard, so that Esc reaches it also where no window
                // manager activates a new window.
                box->show();
                box->raise();
                box->activateWindow();
                box_ = box.get();
            }
        };
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout, box.get(), update);
        QTimer::singleShot(std::max(boxDelay - DirectWait, std::chrono::milliseconds{0}), &progress,
                           [&progress, &update] {
                               update();
                               progress.start(meandiff::form::ProgressInterval);
                           });
        // Ends when the worker says so, or early when the application quits (its main window closed
        // during the run): then the run is cancelled and its end waited for below.
        loop.exec();
        // The window the box took the keyboard from has it again.
        if (box_ && owner && owner->isVisible())
            owner->activateWindow();
        box_ = nullptr;
        {
            const std::lock_guard lock(mutex_);
            loop_ = nullptr;
        }
        if (!finished())
            cancel();
    }
    thread_.join();
    return report_;
}
