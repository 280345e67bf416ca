// The application's main loop: one thread (the main thread) runs the work that other threads post and
// the timers that are due. The interface hides which loop runs it: GlibMainLoop in the program,
// ManualMainLoop in tests. Every member is safe on any thread unless it says otherwise.
//
// Once the loop has ended (end(), or the end of its run), posted work and timers are dropped: a
// performAndWait answers false at once, so no thread that waits on the main thread hangs at shut-down.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::mainloop {

using Task = std::function<void()>;

// Names one timer; 0 is never a timer.
using TimerId = uint64_t;

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Whether the calling thread is the loop's main thread.
    virtual bool isMainThread() const = 0;

    // Runs task on the main thread after the work posted before it. False, and the task dropped with a
    // log line, once the loop has ended.
    virtual bool post(Task task) = 0;

    // Runs task on the main thread and returns after it ran: at once when called there, else in posting
    // order among other work. True when the task ran; false when the loop had ended or ended before the
    // task's turn (the task then never runs, and a log line says so).
    virtual bool performAndWait(Task task) = 0;

    // Runs task on the main thread once delay has passed on the uptime clock, at the latest tolerance
    // later (timers that fall due together run in one wake-up); with repeats, again every delay after
    // each due time. Returns the timer's id, or 0 once the loop has ended.
    virtual TimerId startTimer(std::chrono::microseconds delay, std::chrono::microseconds tolerance,
                               bool repeats, Task task) = 0;

    // Stops a timer; a task already running finishes. Nothing for an unknown or finished timer.
    virtual void cancelTimer(TimerId timer) = 0;

    // Ends the loop: work not yet run is dropped and its waiters released with false.
    virtual void end() = 0;
};

}  // namespace platform::mainloop
