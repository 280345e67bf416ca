#include "sockets/jscheduler/JSchedulerContainer.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"

namespace sockets::jscheduler {

namespace {

// The reaper whose loop runs on this thread; null on every other thread.
thread_local const void* tCurrentReaper = nullptr;

}  // namespace

JSchedulerContainer::JSchedulerContainer()
    : QDThread("DeadSchedulerReaper", 3), makeDriver_([](const QDString& name, uint32_t pollMs) {
          return std::make_shared<JSchedulerDriver>(name, pollMs);
      }) {
    qdReportResultIfError(QDLogLevel::eError, QDThread::start(), QD_LOCATION);
}

JSchedulerContainer::~JSchedulerContainer() {
    // The reaper ends first and the schedulers are stopped and joined here: this thread may be a worker
    // of one of their pools, and a reaper destroying that scheduler would join this thread while this
    // thread joins the reaper. The reaper looks for a stop before it reaps, so it takes none of them.
    qdReportResultIfError(QDLogLevel::eError, QDThread::requestStop(), QD_LOCATION);
    qdReportResultIfError(QDLogLevel::eError, deadEvent_->set(), QD_LOCATION);
    // A reaper that never started is no failure here.
    static_cast<void>(QDThread::join(QDSync::kWaitForever, true));
    std::map<int32_t, JSchedulerDriverPtr> registered;
    {
        QDMutexLock guard(registryMutex_);
        registered.swap(registry_);
    }
    for (auto& [id, driver] : registered) {
        qdReportResultIfError(QDLogLevel::eError, driver->requestStop(), QD_LOCATION);
        addDead(std::move(driver));
    }
    registered.clear();
    reapDeadSchedulers();
}

void JSchedulerContainer::release(JSchedulerContainer* container) {
    if (container == nullptr) {
        return;
    }
    if (!JSchedulerDriver::isCallingThreadADriver() && !container->isReaperThread()) {
        delete container;
        return;
    }
    if (container->getState() != kRunning) {
        // Destroying it here would join this very thread, and no reaper runs to do it instead.
        qdReportResultIfError(QDLogLevel::eCritical, QD_ERROR_OCCURRED(QDError::eBadStatus),
                              "Scheduler registry left undestroyed: no reaper to dispose of it", QD_LOCATION);
        return;
    }
    container->disposeOnReaper();
}

QDResult JSchedulerContainer::createScheduler(const QDString& name, uint32_t pollMs, int32_t& id) {
    QDMutexLock guard(registryMutex_);
    id = nextPrivateId_--;
    return createLocked(name, pollMs, id, guard);
}

QDResult JSchedulerContainer::createSchedulerWithId(const QDString& name, uint32_t pollMs, int32_t id) {
    if (id < 0) {
        return QDResult(QDError::eBadIndex, "Invalid public scheduler ID", QD_LOCATION);
    }
    QDMutexLock guard(registryMutex_);
    if (registry_.count(id) != 0) {
        return QDResult(QDError::eInUse, "Scheduler already active", QD_LOCATION);
    }
    return createLocked(name, pollMs, id, guard);
}

QDResult JSchedulerContainer::destroyScheduler(int32_t id) {
    JSchedulerDriverPtr driver;
    if (!takeScheduler(id, driver)) {
        return QDResult(QDError::eNotFound, "Scheduler not active", QD_LOCATION);
    }
    const QDResult stopped = driver->requestStop();
    addDead(std::move(driver));
    QD_RETURN_IF_ERROR(stopped);
    return QDError::eNoError;
}

QDResult JSchedulerContainer::destroySchedulerSync(int32_t id) {
    JSchedulerDriverPtr driver;
    if (!takeScheduler(id, driver)) {
        return QDResult(QDError::eNotFound, "Scheduler not active", QD_LOCATION);
    }
    const QDResult stopped = driver->requestStop();
    if (driver->isDriverThread()) {
        addDead(std::move(driver));
    } else {
        driver->join();
    }
    QD_RETURN_IF_ERROR(stopped);
    return QDError::eNoError;
}

bool JSchedulerContainer::findScheduler(int32_t id, JSchedulerDriverPtr& driver) {
    QDMutexLock guard(registryMutex_);
    const auto found = registry_.find(id);
    driver = found != registry_.end() ? found->second : nullptr;
    return driver != nullptr;
}

bool JSchedulerContainer::takeScheduler(int32_t id, JSchedulerDriverPtr& driver) {
    QDMutexLock guard(registryMutex_);
    const auto found = registry_.find(id);
    if (found == registry_.end()) {
        driver = nullptr;
        return false;
    }
    driver = std::move(found->second);
    registry_.erase(found);
    return true;
}

QDResult JSchedulerContainer::run() {
    tCurrentReaper = this;
    for (;;) {
        const QDResult waited = deadEvent_->wait(QDSync::kWaitForever);
        if (waited._isQDResultError()) {
            tCurrentReaper = nullptr;
            return QD_ERROR_RETURNED(waited);
        }
        if (isStopRequested()) {
            tCurrentReaper = nullptr;
            return QDError::eNoError;
        }
        reapDeadSchedulers();
        if (disposing_.load()) {
            tCurrentReaper = nullptr;
            return QDError::eNoError;
        }
    }
}

void JSchedulerContainer::onThreadExit() {
    if (disposing_.load()) {
        delete this;
    }
}

QDResult JSchedulerContainer::createLocked(const QDString& name, uint32_t pollMs, int32_t id,
                                           QDMutexLock& registryLock) {
    JSchedulerDriverPtr driver;
    try {
        driver = makeDriver_(name, pollMs);
        if (driver != nullptr) {
            registry_.emplace(id, driver);
        }
    } catch (const std::bad_alloc&) {
        driver = nullptr;
    }
    if (driver == nullptr) {
        return QDResult(QDError::eSomeError, "Failed to create scheduler", QD_LOCATION);
    }
    const QDResult started = driver->start();
    if (started.getCode() == QDError::eNoError) {
        return started;
    }
    // A driver that did not start would otherwise keep its identifier and accept posts for ever.
    registry_.erase(id);
    static_cast<void>(registryLock.unlock());
    driver->join();
    return started._isQDResultError() ? QD_ERROR_RETURNED(started) : started;
}

void JSchedulerContainer::addDead(JSchedulerDriverPtr driver) {
    {
        QDMutexLock guard(deadMutex_);
        dead_.push_back(std::move(driver));
    }
    qdReportResultIfError(QDLogLevel::eError, deadEvent_->set(), QD_LOCATION);
}

void JSchedulerContainer::reapDeadSchedulers() {
    std::vector<JSchedulerDriverPtr> dead;
    {
        QDMutexLock guard(deadMutex_);
        dead.swap(dead_);
    }
    for (const JSchedulerDriverPtr& driver : dead) {
        driver->join();
    }
}

void JSchedulerContainer::disposeOnReaper() {
    // Nobody is left to join the reaper: the process does, at exit, so that it never ends while the
    // reaper still stops and joins the schedulers.
    leaveJoinToExit();
    // From the store on, the reaper may destroy the container at any moment: only the caller's own
    // hold on the event is touched afterwards.
    const std::shared_ptr<QDEvent> wake = deadEvent_;
    disposing_.store(true);
    qdReportResultIfError(QDLogLevel::eError, wake->set(), QD_LOCATION);
}

bool JSchedulerContainer::isReaperThread() const {
    return tCurrentReaper == this;
}

}  // namespace sockets::jscheduler
