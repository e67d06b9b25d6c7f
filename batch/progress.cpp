#include "batch/progress.h"

#include <ostream>

namespace meandiff::batch {

void ProgressLine::row(long rows) {
    if (!enabled_ || (rows & 1023) != 0)
        return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250))
        return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    err_ << "\rmeandiff-batch: " << rows << " rows, "
         << static_cast<long>(static_cast<double>(rows) / seconds) << " rows/s" << std::flush;
    shown_ = true;
}

void ProgressLine::end() {
    if (shown_)
        err_ << "\r\033[K" << std::flush;
    shown_ = false;
}

} // namespace meandiff::batch
