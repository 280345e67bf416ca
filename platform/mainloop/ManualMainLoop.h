// A main loop for tests: nothing runs until the test's thread (the main thread) calls runPending(), and
// timers keep a fake clock that only advance() moves, so a test decides exactly when work and timers run.
#pragma once

#include <atomic>
#include <chrono>

#include "platform/mainloop/QueuedMainLoop.h"

namespace platform::mainloop {

class ManualMainLoop : public QueuedMainLoop {
public:
    explicit ManualMainLoop(logline::LogLine log = {});

    // Runs the work posted so far and the timers due by the fake clock. Main thread only.
    void runPending() { runReady(); }
    // Moves the fake clock on, then runPending(). Main thread only.
    void advance(std::chrono::microseconds duration);
    // Blocks until work or a due timer is waiting (or the loop has ended), then runPending(); for work
    // posted by other threads. Main thread only.
    void runWhenPosted();
    // The moment by which the timers want to run, in microseconds of the fake clock; none without timers.
    std::optional<uint64_t> deadline() const { return nextDeadline(); }
    uint64_t now() const { return now_; }

private:
    uint64_t nowMicroseconds() const override { return now_; }
    void wake() override;

    std::atomic<uint64_t> now_{0};  // the fake clock, microseconds since the loop was made

    std::mutex wakeLock_;                 // held by runWhenPosted() while it tests for work
    std::condition_variable wakeSignal_;  // signalled by wake()
};

}  // namespace platform::mainloop
