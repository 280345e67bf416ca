#include "sockets/jinet/utility/JAsyncSemaphore.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace sockets::jinet {

namespace {

constexpr char kTaskName[] = "JSemaphoreTask";
// A signalled task stays signalled until it has run.
constexpr bool kManualReset = true;

}  // namespace

JAsyncSemaphore::JSemaphoreTask::JSemaphoreTask(const std::weak_ptr<JAsyncSemaphore>& semaphore,
                                                jscheduler::IScheduler* scheduler,
                                                ISemaphoreListener* listener)
    : JTriggeredTaskBase(kTaskName, kManualReset),
      semaphore_(semaphore),
      scheduler_(scheduler),
      listener_(listener) {}

void JAsyncSemaphore::JSemaphoreTask::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    const std::shared_ptr<JAsyncSemaphore> semaphore = semaphore_.lock();
    if (semaphore != nullptr) {
        semaphore->deliver(this);
    }
}

JAsyncSemaphore::JAsyncSemaphore(uint32_t permits) : count_(permits) {}

void JAsyncSemaphore::acquire(jscheduler::IScheduler* scheduler, ISemaphoreListener* listener) {
    // A queued grant finds the semaphore through this; without a shared owner it would be lost.
    const std::weak_ptr<JAsyncSemaphore> self = weak_from_this();
    QD_REQUIRE(!self.expired());
    QDMutexLock lock(mutex_);
    if (count_ > 0) {
        --count_;
        lock.unlock();
        listener->handleSemaphoreAcquired();
        return;
    }
    const auto task = std::make_shared<JSemaphoreTask>(self, scheduler, listener);
    queue_.push_back(task);
    scheduler->addTriggeredTask(task, task->getEvent());
}

void JAsyncSemaphore::release(ISemaphoreListener* listener) {
    QDMutexLock lock(mutex_);
    const auto isListeners = [listener](const JSemaphoreTaskPtr& task) {
        return task->getListener() == listener;
    };
    const auto queued = std::find_if(queue_.begin(), queue_.end(), isListeners);
    if (queued != queue_.end()) {
        const JSemaphoreTaskPtr withdrawn = *queued;
        queue_.erase(queued);
        lock.unlock();
        // This runs on the requester's thread, the one thread that may touch its scheduler.
        withdrawn->getScheduler()->removeTask(withdrawn);
        return;
    }
    // A grant on its way to the listener is the permit it gives back: counted once, here.
    const auto onItsWay = std::find_if(signalled_.begin(), signalled_.end(), isListeners);
    if (onItsWay != signalled_.end()) {
        signalled_.erase(onItsWay);
    }
    if (queue_.empty()) {
        ++count_;
        return;
    }
    const JSemaphoreTaskPtr next = queue_.front();
    queue_.pop_front();
    signalled_.push_back(next);
    lock.unlock();
    // The permit passes from the releaser to the next requester without touching the count.
    const QDResult signalled = next->getEvent()->set();
    if (signalled._isQDResultError()) {
        signalled.logError("The semaphore's grant could not be signalled");
    }
}

void JAsyncSemaphore::deliver(JSemaphoreTask* task) {
    QDMutexLock lock(mutex_);
    const auto granted =
        std::find_if(signalled_.begin(), signalled_.end(),
                     [task](const JSemaphoreTaskPtr& candidate) { return candidate.get() == task; });
    if (granted == signalled_.end()) {
        return;
    }
    signalled_.erase(granted);
    lock.unlock();
    task->getListener()->handleSemaphoreAcquired();
}

}  // namespace sockets::jinet
