/*
 * Paints posted pictures on a thread of its own. Post copies into slot_ under the mutex; Run swaps
 * that with work_ and paints after letting the mutex go, so painting never holds up a Post. A
 * retake or a resize repaints work_ even when nothing new was posted.
 */
#include "frontend/terminal/terminal_writer.h"

#include <chrono>
#include <utility>

namespace {
// A terminal redraws far slower than a monitor: half the display's rate keeps the motion smooth
// at a fraction of the work, and the newest picture is drawn next.
constexpr auto PictureInterval = std::chrono::microseconds(28'500);
}  // namespace

TerminalWriter::TerminalWriter(TerminalPainter& painter, std::atomic<bool>& resized,
                               std::function<TerminalSize()> measure, std::atomic<bool>& abandon)
    : painter_(painter),
      resized_(resized),
      measure_(std::move(measure)),
      abandon_(abandon),
      slot_(std::make_unique<Picture>()),
      work_(std::make_unique<Picture>()) {
    thread_ = std::thread([this] { Run(); });
}

TerminalWriter::~TerminalWriter() {
    Finish(0);
}

void TerminalWriter::Post(const Picture& picture, bool textIsOurs) {
    std::lock_guard lock(mutex_);
    *slot_ = picture;
    pending_ = true;
    pendingTextIsOurs_ = textIsOurs;
    wake_.notify_one();
}

void TerminalWriter::Retake() {
    std::lock_guard lock(mutex_);
    retake_ = true;
    wake_.notify_one();
}

void TerminalWriter::Finish(int timeoutMs) {
    // Already joined, as when the destructor follows an explicit Finish.
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
        // The wait releases the mutex, which Run needs to set finished_. Past the deadline,
        // abandon_ has to be set before the join, or a blocked write could keep the thread from
        // ending.
        if (!wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return finished_; }))
            abandon_ = true;
    }
    thread_.join();
}

void TerminalWriter::Run() {
    bool have = false;
    while (true) {
        bool textIsOurs = false;
        bool retake = false;
        {
            std::unique_lock lock(mutex_);
            // A signal handler sets resized_ without notifying, so the 50 ms limit is what gets it
            // noticed.
            wake_.wait_for(lock, std::chrono::milliseconds(50),
                           [&] { return pending_ || stopping_ || resized_ || retake_; });
            retake = std::exchange(retake_, false);
            // Tested before stopping_, so a picture posted just before Finish is still drawn.
            if (pending_) {
                std::swap(slot_, work_);
                pending_ = false;
                textIsOurs = pendingTextIsOurs_;
                have = true;
            } else if (stopping_) {
                finished_ = true;
                wake_.notify_all();
                return;
            } else if (!resized_ && !retake) {
                continue;
            }
        }
        auto drawn = std::chrono::steady_clock::now();
        if (retake) painter_.Retake(measure_());
        // The flag is cleared before measuring: a further size change meanwhile sets it again for
        // the next round.
        if (resized_.exchange(false)) painter_.Resize(measure_());
        if (have) {
            painter_.Draw(*work_, textIsOurs);
            // Counted from before the painting: 10 ms of drawing leaves 18.5 ms of sleep.
            if (work_->Graphics) std::this_thread::sleep_until(drawn + PictureInterval);
        }
    }
}
