#include "platform/mainloop/ManualMainLoop.h"

#include <utility>

namespace platform::mainloop {

ManualMainLoop::ManualMainLoop(logline::LogLine log) : QueuedMainLoop(std::move(log)) {}

void ManualMainLoop::advance(std::chrono::microseconds duration) {
    now_ += static_cast<uint64_t>(duration.count());
    runPending();
}

void ManualMainLoop::runWhenPosted() {
    {
        std::unique_lock<std::mutex> hold(wakeLock_);
        wakeSignal_.wait(hold, [&] { return hasReady() || hasEnded(); });
    }
    runPending();
}

void ManualMainLoop::wake() {
    // Taking the lock orders this wake-up after a waiter's test of its condition, so none is lost.
    { std::lock_guard<std::mutex> hold(wakeLock_); }
    wakeSignal_.notify_all();
}

}  // namespace platform::mainloop
