/*
 * Implements the scheduler's loop and its forwarding. Scheduling calls go to the timed queue, the
 * triggered list or the immediate FIFO. runOnce first works out how long it may block, then ppolls
 * the wake-up descriptor and the monitored sockets. It then runs the due timed tasks, the
 * signalled triggered tasks and the FIFO, in that order. The two worker pools are made on first
 * use and stopped first on destruction.
 */
#include "sockets/jscheduler/JScheduler.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/time/QDTime.h"
#include "sockets/jscheduler/JInterThreadTask.h"
#include "sockets/jscheduler/QDTaskAdapter.h"

namespace sockets::jscheduler {

namespace {

constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr uint64_t kMicrosecondsPerSecond = 1000000;
constexpr long kNanosecondsPerMicrosecond = 1000;

// The notify pool: no permanent worker, one at most, ending after 15 idle seconds.
constexpr const char* kNotifyPoolName = "Notify";
constexpr size_t kNotifyPoolMinThreads = 0;
constexpr size_t kNotifyPoolMaxThreads = 1;
constexpr uint32_t kNotifyPoolIdleSeconds = 15;

// Splits a microsecond count for ppoll: 1500000 gives 1 s and 500000000 ns.
timespec toTimespec(uint64_t us) {
    timespec value{};
    value.tv_sec = static_cast<time_t>(us / kMicrosecondsPerSecond);
    value.tv_nsec = static_cast<long>(us % kMicrosecondsPerSecond) * kNanosecondsPerMicrosecond;
    return value;
}

// A pool never made stays null and is skipped; a stop failure is logged, and the pool is dropped
// anyway.
void stopPool(std::unique_ptr<QDDynamicThreadPool>& pool) {
    if (pool != nullptr) {
        qdReportResultIfError(QDLogLevel::eError, pool->stop(), QD_LOCATION);
        pool.reset();
    }
}

}  // namespace

JScheduler::JScheduler() : JScheduler(nullptr) {}

// triggered_ is built from *wakeup_, so wakeup_ must already exist; the member order in the header
// puts it first.
JScheduler::JScheduler(ISchedulerClockPtr clock)
    : wakeup_(std::make_shared<JSchedulerWakeup>()),
      timed_(clock != nullptr ? std::move(clock) : ISchedulerClock::uptime()),
      triggered_(*wakeup_) {
    // Room for the wake-up descriptor plus kMaxSockets sockets, so that filling watched_ need not
    // grow it.
    watched_.reserve(JSelectMonitor::kMaxSockets + 1);
}

JScheduler::~JScheduler() {
    stopPool(notifyPool_);
    stopPool(interThreadPool_);
    bool released = true;
    // releaseAll is evaluated before ||, so every queue is emptied on each round; the loop repeats
    // while any of them still released something.
    while (released) {
        released = immediate_.releaseAll();
        released = triggered_.releaseAll() || released;
        released = timed_.releaseAll() || released;
    }
}

void JScheduler::scheduleTask(const ISchedulerTaskPtr& task, uint32_t delayMs) {
    timed_.scheduleTask(task, delayMs);
}

void JScheduler::scheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) {
    timed_.scheduleTaskAt(task, dueUs, 0);
}

void JScheduler::schedulePeriodicTask(const ISchedulerTaskPtr& task, uint32_t periodMs) {
    timed_.schedulePeriodicTask(task, periodMs);
}

void JScheduler::addTriggeredTask(const ISchedulerTaskPtr& task, const std::shared_ptr<QDEvent>& event) {
    triggered_.addTask(task, event);
}

void JScheduler::postTask(const ISchedulerTaskPtr& task) {
    immediate_.postTask(task);
}

// The task may sit in any of the three, so each one is asked to drop it.
void JScheduler::removeTask(const ISchedulerTaskPtr& task) {
    timed_.removeTask(task);
    triggered_.removeTask(task);
    immediate_.removeTask(task);
}

void JScheduler::removeTimedTask(const ISchedulerTaskPtr& task) {
    timed_.removeOneShotTask(task);
}

// Taken out of the other two first, so that afterwards the task is queued only in the timed queue,
// at dueUs.
void JScheduler::rescheduleTaskAt(const ISchedulerTaskPtr& task, uint64_t dueUs) {
    triggered_.removeTask(task);
    immediate_.removeTask(task);
    timed_.rescheduleTaskAt(task, dueUs);
}

void JScheduler::runInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) {
    QD_REQUIRE(task != nullptr);
    QDDynamicThreadPool& pool = interThreadPool();
    // Watched before it is posted, so its event is already watched when a worker sets it.
    addTriggeredTask(task, task->getEvent());
    const QDResult posted = pool.post(std::make_shared<QDTaskAdapter>(task));
    if (posted._isQDResultError()) {
        // The pool is stopping: the completion reports the refusal rather than never running.
        task->complete(QD_ERROR_RETURNED(posted));
    }
}

void JScheduler::cancelInterThreadTask(const std::shared_ptr<JInterThreadTask>& task) {
    QD_REQUIRE(task != nullptr);
    // Called only for its side effect: the pool is made if it does not exist yet.
    interThreadPool();
    removeTask(task);
}

void JScheduler::runNotifyTask(const std::shared_ptr<QDTask>& task) {
    QD_REQUIRE(task != nullptr);
    if (notifyPool_ == nullptr) {
        notifyPool_ = std::make_unique<QDDynamicThreadPool>(kNotifyPoolName, kNotifyPoolMinThreads,
                                                            kNotifyPoolMaxThreads, kNotifyPoolIdleSeconds);
    }
    // Nobody waits for a notify task: a refusal (the pool is stopping) can only be logged.
    qdReportResultIfError(QDLogLevel::eWarning, notifyPool_->post(std::make_shared<QDTaskAdapter>(task)),
                          QD_LOCATION);
}

void JScheduler::runOnce(uint32_t pollMs) {
    // The wait time is computed before the wait, from the queues as they stand at the start of the
    // pass.
    waitForSockets(waitTimeUs(pollMs));
    timed_.runDueTasks(this);
    triggered_.runSignalledTasks(this);
    immediate_.runTasks(this);
}

QDResult JScheduler::monitorSocket(const JSocketPtr& socket, uint32_t events, ISocketEvent* listener) {
    return monitor_.monitorSocket(socket, events, listener);
}

// These values take effect only when interThreadPool later makes the pool.
void JScheduler::configureInterThreadPool(const QDString& name, uint32_t minThreads, uint32_t maxThreads,
                                          uint32_t idleSeconds) {
    interThreadPoolName_ = name;
    interThreadPoolMinThreads_ = minThreads;
    interThreadPoolMaxThreads_ = maxThreads;
    interThreadPoolIdleSeconds_ = idleSeconds;
}

uint64_t JScheduler::waitTimeUs(uint32_t pollMs) const {
    // Pending immediate tasks or untested triggered tasks must run now, so the wait must not
    // block.
    if (!immediate_.isEmpty() || triggered_.hasUntestedTasks()) {
        return 0;
    }
    // pollMs is widened by the 64-bit constant, so the product cannot overflow. With pollMs 100
    // and the next task due in 30000 us, the wait is 30000 us.
    return std::min(pollMs * kMicrosecondsPerMillisecond, timed_.microsecondsUntilNextDue());
}

void JScheduler::waitForSockets(uint64_t waitUs) {
    watched_.clear();
    // A negative descriptor means there is no wake-up; the sockets then start at index 0.
    const bool wakeable = wakeup_->getDescriptor() >= 0;
    if (wakeable) {
        watched_.push_back(pollfd{wakeup_->getDescriptor(), POLLIN, 0});
    }
    // Marks where the monitor's entries begin, so dispatch sees only the sockets.
    const size_t firstSocket = watched_.size();
    monitor_.collect(watched_);
    // After an interruption, ppoll waits only for the time left. With waitUs 50000 and EINTR after
    // 20000, the retry waits 30000.
    const uint64_t deadline = QDTime::getUptimeMicroseconds() + waitUs;
    uint64_t leftUs = waitUs;
    int ready = 0;
    for (;;) {
        const timespec timeout = toTimespec(leftUs);
        ready = ppoll(watched_.data(), watched_.size(), &timeout, nullptr);
        if (ready >= 0) {
            break;
        }
        const int error = errno;
        const uint64_t now = QDTime::getUptimeMicroseconds();
        leftUs = now >= deadline ? 0 : deadline - now;
        // Any other error is logged. The rest of the wait is slept without descriptors, and no
        // socket is dispatched.
        if (error != EINTR) {
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "Socket select error: %u",
                          static_cast<unsigned>(error));
            // A failing wait still paces the loop at one pass per wait.
            const timespec rest = toTimespec(leftUs);
            static_cast<void>(ppoll(nullptr, 0, &rest, nullptr));
            return;
        }
    }
    // Zero means the time ran out with nothing ready, so there is nothing to clear or dispatch.
    if (ready == 0) {
        return;
    }
    // The wake-up is cleared only when it fired, so that the next wait blocks again.
    if (wakeable && (watched_[0].revents & POLLIN) != 0) {
        wakeup_->clear();
    }
    monitor_.dispatch(watched_.data() + firstSocket);
}

QDDynamicThreadPool& JScheduler::interThreadPool() {
    // Made with whatever configureInterThreadPool last set, or with the defaults.
    if (interThreadPool_ == nullptr) {
        interThreadPool_ =
            std::make_unique<QDDynamicThreadPool>(interThreadPoolName_.c_str(), interThreadPoolMinThreads_,
                                                  interThreadPoolMaxThreads_, interThreadPoolIdleSeconds_);
    }
    return *interThreadPool_;
}

}  // namespace sockets::jscheduler
