// The process-wide registry of scheduler drivers behind JSchedulerInterface: drivers under integer
// identifiers (0 and up chosen by callers, -1, -2, ... handed out here), and the reaper thread
// "DeadSchedulerReaper" that joins and releases drivers stopped without waiting. Held by shared
// pointer by JSchedulerInterface alone (through release, see there); its functions may be called
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/JSchedulerDriver.h"

class QDMutexLock;

namespace sockets::jscheduler {

// QDThread already makes the class non-copyable.
class JSchedulerContainer : private QDThread {
public:
    using JSchedulerDriverPtr = std::shared_ptr<JSchedulerDriver>;

    // Starts the reaper; a failure to start it is logged, and stopped drivers then wait for the
    // container's destruction to be joined.
    JSchedulerContainer();
    // Stops every registered driver, then joins the reaper (unless on the reaper itself) and every
    // driver still to be joined. Never on a scheduler thread (see release).
    ~JSchedulerContainer() override;

    // The deleter of the container's shared pointer: destroys it on the calling thread, or, when
    // that thread is a scheduler driver or the reaper (which cannot join themselves), hands it to the
    // reaper, which ends its loop and destroys the container on its way out, joining every driver
    // there; the process joins the reaper at exit.
    static void release(JSchedulerContainer* container);

    // A driver under the next private identifier (written to id even when creation fails), started.
    // A driver whose start fails is removed and joined, and the failure is returned; 2001 "Failed
    // to create scheduler" when it cannot be made.
    QDResult createScheduler(const QDString& name, uint32_t pollMs, int32_t& id);
    // The same under a caller's identifier: 2016 "Invalid public scheduler ID" below 0, 2029
    // "Scheduler already active" when it is taken.
    QDResult createSchedulerWithId(const QDString& name, uint32_t pollMs, int32_t id);
    // Takes the driver out of the registry and stops it; the reaper joins it. 2008 "Scheduler not
    // active" when the identifier is not registered.
    QDResult destroyScheduler(int32_t id);
    // The same, waiting for the driver's thread to end. On that thread itself, which cannot wait
    // for its own end, the reaper joins it instead.
    QDResult destroySchedulerSync(int32_t id);
    // The registered driver, in driver; false (driver emptied) when there is none.
    bool findScheduler(int32_t id, JSchedulerDriverPtr& driver);
    // The same, and the entry leaves the registry.
    bool takeScheduler(int32_t id, JSchedulerDriverPtr& driver);

private:
    friend class JSchedulerContainerTestPeer;

    using DriverFactory = std::function<JSchedulerDriverPtr(const QDString& name, uint32_t pollMs)>;

    // The reaper loop; it ends once the container is to be disposed of.
    QDResult run() override;
    // Deletes a container disposed of on the reaper, as the reaper's last step.
    void onThreadExit() override;
    // Steps 3 and 4 of a creation: makes, registers and starts the driver; registryLock holds the
    // registry mutex and is let go before a failed driver is joined.
    QDResult createLocked(const QDString& name, uint32_t pollMs, int32_t id, QDMutexLock& registryLock);
    // Queues a stopped driver for the reaper.
    void addDead(JSchedulerDriverPtr driver);
    // Joins and releases every queued driver, on the calling thread.
    void reapDeadSchedulers();
    // Whether the calling thread is this container's reaper.
    bool isReaperThread() const;
    // Hands the container to its running reaper for destruction (see release).
    void disposeOnReaper();

    // Makes the drivers; tests replace it.
    DriverFactory makeDriver_;
    int32_t nextPrivateId_ = -1;  // guarded by registryMutex_; -1, -2, ...
    QDThreadMutex registryMutex_;
    std::map<int32_t, JSchedulerDriverPtr> registry_;  // guarded by registryMutex_
    QDThreadMutex deadMutex_;
    std::vector<JSchedulerDriverPtr> dead_;  // guarded by deadMutex_; stop requested, not yet joined
    // Set by disposeOnReaper, before the reaper is woken.
    std::atomic<bool> disposing_{false};
    // Set for each driver queued on dead_, and to end the reaper; auto-reset. Shared, so that a
    // thread that hands the container to the reaper may still set it once the container has gone.
    const std::shared_ptr<QDEvent> deadEvent_ = std::make_shared<QDEvent>("DeadScheduler", 0, 0);
};

}  // namespace sockets::jscheduler
