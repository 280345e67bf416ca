// A counting semaphore for code on scheduler threads, which must never block: a request that
// cannot be granted at once is queued, and its grant arrives later as a triggered task on the
// requester's own scheduler thread, in request order. Shared by every scheduler thread that
// connects through one configuration, so its count and queues are guarded by its mutex; no
// listener is ever called under it. It must be owned by a shared pointer: its queued tasks refer
// to it weakly and do nothing once it is gone. Listeners are pointed at, not owned; a listener
// releases (on its own scheduler thread) before it goes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/utility/ISemaphoreListener.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JAsyncSemaphore : public std::enable_shared_from_this<JAsyncSemaphore> {
public:
    // One waiting request: runs once, on the requester's scheduler, when its event is set, and
    // hands the permit to its listener unless the request was released meanwhile.
    class JSemaphoreTask : public jscheduler::JTriggeredTaskBase {
    public:
        JSemaphoreTask(const std::weak_ptr<JAsyncSemaphore>& semaphore, jscheduler::IScheduler* scheduler,
                       ISemaphoreListener* listener);

        void executeTask(jscheduler::IScheduler* scheduler) override;

        jscheduler::IScheduler* getScheduler() const { return scheduler_; }
        ISemaphoreListener* getListener() const { return listener_; }

    private:
        const std::weak_ptr<JAsyncSemaphore> semaphore_;  // the grant's source; may be gone
        jscheduler::IScheduler* const scheduler_;         // the requester's; not owned
        ISemaphoreListener* const listener_;              // not owned
    };

    explicit JAsyncSemaphore(uint32_t permits);

    // With a free permit: takes it and tells the listener at once, on this thread, outside the
    // lock. Otherwise queues a request that is granted on scheduler when a permit comes back.
    void acquire(jscheduler::IScheduler* scheduler, ISemaphoreListener* listener);
    // Called on the listener's scheduler thread. A queued request of the listener is withdrawn
    // (its task leaves the scheduler). Otherwise the listener's permit comes back: to the oldest
    // queued request, or to the count when none waits. A grant already on its way to the listener
    // counts as its permit: it is passed on, and never reaches the listener.
    void release(ISemaphoreListener* listener);

private:
    using JSemaphoreTaskPtr = std::shared_ptr<JSemaphoreTask>;

    // The grant of a signalled task reaches its listener, unless a release took it back.
    void deliver(JSemaphoreTask* task);

    QDThreadMutex mutex_;                  // guards everything below
    uint32_t count_;                       // free permits
    std::deque<JSemaphoreTaskPtr> queue_;  // waiting requests, oldest first
    // Requests granted, whose task has been signalled but has not run yet.
    std::vector<JSemaphoreTaskPtr> signalled_;
};

using JAsyncSemaphorePtr = std::shared_ptr<JAsyncSemaphore>;

}  // namespace sockets::jinet
