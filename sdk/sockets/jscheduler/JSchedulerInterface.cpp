/*
 * Gives the process one registry of scheduler drivers. A lazily built Registry holds a
 * JSchedulerContainer that the first initialize creates and the matching last shutdown releases,
 * counting calls in between. Each operation copies the container pointer under the registry mutex
 * and then works on that copy without the lock, so a concurrent shutdown cannot free the container
 * during the call; with no container it answers not initialised. Posting, timed posting and
 * removal find the driver by id and call its inject operations, which return their own results,
 * such as the refusal once a stop was requested.
 */
#include "sockets/jscheduler/JSchedulerInterface.h"

#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/JSchedulerContainer.h"
#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/testing/JSchedulerInterfaceTestPeer.h"

namespace sockets::jscheduler::JSchedulerInterface {

namespace {

using ContainerPtr = std::shared_ptr<JSchedulerContainer>;

struct Registry {
    QDThreadMutex mutex;
    ContainerPtr container;  // guarded by mutex; empty while not initialised
    int32_t references = 0;  // guarded by mutex; initialize calls not yet shut down
};

// A function-local static is built on first use, and C++ makes that construction thread-safe.
Registry& registry() {
    static Registry instance;
    return instance;
}

// The registry's container, held for the caller's call; empty while not initialised.
ContainerPtr container() {
    Registry& state = registry();
    QDMutexLock guard(state.mutex);
    return state.container;
}

QDResult notInitialized() {
    return QDResult(QDError::eNotInitialized, "Scheduler registry not initialized", QD_LOCATION);
}

QDResult invalidId() {
    return QDResult(QDError::eNotFound, "Invalid scheduler ID", QD_LOCATION);
}

// Finds the driver under id and injects with inject(driver).
template <class Inject>
QDResult injectInto(int32_t id, Inject&& inject) {
    // This copy keeps the container alive for the whole call, even if shutdown drops the
    // registry's reference meanwhile.
    const ContainerPtr registered = container();
    if (registered == nullptr) {
        return notInitialized();
    }
    std::shared_ptr<JSchedulerDriver> driver;
    // An unknown id leaves driver empty and gives the not-found error; a found driver is held by
    // the shared pointer while inject runs.
    if (!registered->findScheduler(id, driver)) {
        return invalidId();
    }
    QD_RETURN_IF_ERROR(inject(*driver));
    return QDError::eNoError;
}

}  // namespace

void initialize() {
    Registry& state = registry();
    QDMutexLock guard(state.mutex);
    if (state.container == nullptr) {
        // The container is deleted through JSchedulerContainer::release rather than plain delete,
        // whichever thread drops the last reference.
        state.container = ContainerPtr(new JSchedulerContainer(), &JSchedulerContainer::release);
    }
    // Every call counts, including ones that find a container, so each initialize needs its own
    // shutdown: after initialize twice and shutdown once, the container remains.
    ++state.references;
}

void shutdown() {
    ContainerPtr released;
    {
        Registry& state = registry();
        QDMutexLock guard(state.mutex);
        // A shutdown with no matching initialize does nothing.
        if (state.references == 0) {
            return;
        }
        --state.references;
        if (state.references == 0) {
            // Moving leaves state.container empty, so later calls answer not initialised until an
            // initialize builds a new container.
            released = std::move(state.container);
        }
    }
    // The last reference in the usual case: the container stops and joins every scheduler here,
    // outside the mutex.
    released.reset();
}

// id is filled by the container; these forwarding calls keep the container alive through the call
// with their copy.
QDResult createScheduler(const QDString& name, uint32_t pollMs, int32_t& id) {
    const ContainerPtr registered = container();
    if (registered == nullptr) {
        return notInitialized();
    }
    return registered->createScheduler(name, pollMs, id);
}

QDResult createSchedulerWithId(const QDString& name, uint32_t pollMs, int32_t id) {
    const ContainerPtr registered = container();
    if (registered == nullptr) {
        return notInitialized();
    }
    return registered->createSchedulerWithId(name, pollMs, id);
}

QDResult destroyScheduler(int32_t id) {
    const ContainerPtr registered = container();
    if (registered == nullptr) {
        return notInitialized();
    }
    return registered->destroyScheduler(id);
}

QDResult destroySchedulerSync(int32_t id) {
    const ContainerPtr registered = container();
    if (registered == nullptr) {
        return notInitialized();
    }
    return registered->destroySchedulerSync(id);
}

QDResult postTask(int32_t id, const ISchedulerTaskPtr& task, bool mustRun) {
    return injectInto(id, [&](JSchedulerDriver& driver) { return driver.injectTask(task, mustRun); });
}

QDResult postTimedTask(int32_t id, const ISchedulerTaskPtr& task, uint32_t delayMs) {
    return injectInto(id, [&](JSchedulerDriver& driver) { return driver.injectTimedTask(task, delayMs); });
}

QDResult removeTask(int32_t id, const ISchedulerTaskPtr& task) {
    return injectInto(id, [&](JSchedulerDriver& driver) { return driver.injectRemoval(task); });
}

}  // namespace sockets::jscheduler::JSchedulerInterface

namespace sockets::jscheduler {

// Gives tests the registry's current container, or an empty pointer while it is not initialised.
std::shared_ptr<JSchedulerContainer> JSchedulerInterfaceTestPeer::registeredContainer() {
    return JSchedulerInterface::container();
}

}  // namespace sockets::jscheduler
