// The part of a main loop that does not depend on who drives it: the queue of posted work, the timers
// on a clock of the subclass's choosing, the waits of performAndWait, and the end. A subclass says how
// the main thread is woken and reads its clock, and has the main thread call runReady().
//
// The main thread is the thread that made the loop. Safe on any thread as MainLoop says; runReady() only
// on the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/logline/LogLine.h"
#include "platform/mainloop/MainLoop.h"

namespace platform::mainloop {

class QueuedMainLoop : public MainLoop {
public:
    bool isMainThread() const override;
    bool post(Task task) override;
    bool performAndWait(Task task) override;
    TimerId startTimer(std::chrono::microseconds delay, std::chrono::microseconds tolerance, bool repeats,
                       Task task) override;
    void cancelTimer(TimerId timer) override;
    void end() override;

    // Whether end() has run.
    bool hasEnded() const;

protected:
    explicit QueuedMainLoop(logline::LogLine log);

    // Microseconds on the loop's clock; never goes back.
    virtual uint64_t nowMicroseconds() const = 0;
    // Makes the main thread call runReady() soon; called on any thread, never with the loop's lock held.
    virtual void wake() = 0;

    // Runs the work posted before the call, then the timers due by now. Main thread only.
    void runReady();
    // Whether runReady() has anything to do now.
    bool hasReady() const;
    // The latest moment by which runReady() must run for every timer to keep its tolerance; none when no
    // timer runs.
    std::optional<uint64_t> nextDeadline() const;

private:
    enum class WaitState { kPending, kRan, kDropped };

    struct Work {
        Task task;
        std::shared_ptr<WaitState> waiter;  // the performAndWait caller's state; null for post
    };

    struct Timer {
        uint64_t due = 0;                  // microseconds on the loop's clock
        uint64_t interval = 0;             // microseconds between runs; 0 for a one-shot timer
        uint64_t tolerance = 0;            // microseconds it may run late
        std::shared_ptr<const Task> task;  // shared, so a run can outlive a cancel
    };

    bool enqueue(Work work);
    // The task of a timer due at now, rescheduled or removed; null when the timer is gone or not due.
    std::shared_ptr<const Task> takeDueTimer(TimerId timer, uint64_t now);
    void dropped() const;

    const std::thread::id mainThread_;
    const logline::LogLine log_;

    mutable std::mutex lock_;           // guards everything below
    std::condition_variable finished_;  // signalled when a waiter's state leaves kPending
    std::deque<Work> work_;             // posted, not yet run, in posting order
    std::map<TimerId, Timer> timers_;   // running timers
    TimerId lastTimer_ = 0;             // the id given last; ids are never reused
    bool ended_ = false;
};

}  // namespace platform::mainloop
