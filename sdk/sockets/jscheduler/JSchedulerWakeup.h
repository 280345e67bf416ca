// The wake-up descriptor of a scheduler: an eventfd that the scheduler's wait watches together with
// its sockets, so that work handed over from another thread (a set event of a triggered task, an
// injection, a pool completion) ends the wait at once instead of after the poll interval. Held by
// shared pointer by its JScheduler, which outlives every waiter made on it, and by the DeferScopes
// that still have to write to it. signal may be called from any thread; everything else runs on
// the scheduler's thread.
#pragma once

#include <atomic>
#include <memory>

#include "qdrt/threads/IWaiterCondition.h"
#include "qdrt/threads/QDDeferredOnThread.h"

namespace sockets::jscheduler {

class JSchedulerWakeup : public std::enable_shared_from_this<JSchedulerWakeup> {
public:
    // What a triggered-list entry registers on its event: each set of the event signals the
    // wake-up. One per entry, registered from the entry's creation to its end.
    class Waiter : public IWaiterCondition {
    public:
        explicit Waiter(JSchedulerWakeup& wakeup) : wakeup_(wakeup) {}

        // The wake-up needs no lock of the event's: signal is safe on its own.
        void lock() override {}
        void unlock() override {}
        void signal() override { wakeup_.signal(); }

    private:
        JSchedulerWakeup& wakeup_;  // the scheduler's; outlives the waiter
    };

private:
    // Writes a wake-up held back by a DeferScope.
    struct WriteHeld {
        void operator()(const std::shared_ptr<JSchedulerWakeup>& wakeup) const { wakeup->write(); }
    };
    // Shared, as the scheduler may go before the scope ends.
    using Deferral = QDDeferredOnThread<std::shared_ptr<JSchedulerWakeup>, WriteHeld>;

public:
    // Holds back the writes of the wake-ups signalled on the constructing thread until the end of
    // the scope. QDEvent::set signals its waiters while it holds the event's waiter list: a scheduler
    // woken at that moment would run straight into it when it takes the fired entry's waiter off the
    // event, and wait for the setting thread to let go. Whoever sets the event of a scheduler's triggered
    // task from another thread may do so inside a scope; scopes nest, and the outermost one writes.
    using DeferScope = Deferral::Scope;

    // Opens the descriptor. Without one (the failure is logged) the scheduler's wait is a plain
    // sleep again and cross-thread work waits for the end of the poll interval.
    JSchedulerWakeup();
    ~JSchedulerWakeup();
    JSchedulerWakeup(const JSchedulerWakeup&) = delete;
    JSchedulerWakeup& operator=(const JSchedulerWakeup&) = delete;

    // The descriptor to watch for reading; -1 when it could not be opened.
    int getDescriptor() const { return descriptor_; }
    // Makes the descriptor readable, at once or at the end of the calling thread's DeferScope.
    // Only the first signal after a clear writes to it.
    void signal();
    // Empties the descriptor once the wait has seen it readable, before the pass looks for the work
    // that signalled it.
    void clear();

private:
    void write();

    int descriptor_;  // eventfd, non-blocking; -1 when none
    // Set by the first signal after a clear, so that further signals skip the write.
    std::atomic<bool> signalled_{false};
};

}  // namespace sockets::jscheduler
