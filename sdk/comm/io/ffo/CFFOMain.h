// The fast-failover main object: owns the connector and the scheduler (their threads run from
// construction to stop), keeps the groups, one per list of ISP labels, and the all-down listeners.
// Groups reach the connector and the scheduler only through it, naming themselves by pointer; a
// group it no longer lists gets 2008 (or nothing, where an operation has no result).
//
// Made by the module's start and held by shared pointer (groups hold it weakly). Any thread. Lock
// order: the group-list lock before a group's lock and before the scheduler's locks; the listener
// lock only after the group-list lock is released; connector and scheduler work that may call back
// into groups starts after the group-list lock is released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/CFFOConnector.h"
#include "comm/io/ffo/CFFOScheduler.h"
#include "comm/io/ffo/IFFOAllDownListener.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "comm/io/ffo/JediProviderAdapter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class CFFOGroup;
using CFFOGroupPtr = std::shared_ptr<CFFOGroup>;

class CFFOMain : public std::enable_shared_from_this<CFFOMain> {
public:
    // What tests may replace: the scheduler's clock (null: the uptime clock), the connector's waits and
    // the random source (empty: one seeded from the kernel).
    struct Settings {
        sockets::jscheduler::ISchedulerClockPtr clock;
        CFFOConnector::Limits connector;
        std::function<uint32_t()> random;
        // False for tests that run the scheduler's passes themselves (CFFOMainTestPeer).
        bool schedulerThread = true;
    };

    CFFOMain();
    explicit CFFOMain(const Settings& settings);
    // Stops both threads, then lets go of the scheduler, the connector, the groups and the listeners.
    ~CFFOMain();
    CFFOMain(const CFFOMain&) = delete;
    CFFOMain& operator=(const CFFOMain&) = delete;

    // Stops the connector thread, then the scheduler thread, each waited for without limit.
    void stop();
    // Now on the scheduler's clock, in microseconds.
    int64_t nowUs() const;
    // A number from the module's one random source (the groups' first ping numbers, the spread of the
    // monitors' reports). Any thread.
    uint32_t random();

    // 2000; 2005 when listener is registered already.
    QDResult addAllDownListener(const IFFOAllDownListenerPtr& listener);
    // 2000; 2008 when listener is not registered.
    QDResult removeAllDownListener(const IFFOAllDownListenerPtr& listener);

    // The group keyed by isps, made (and handed to the scheduler) when there is none: 2000.
    QDResult getGroup(const TStringList& isps, CFFOGroupPtr& out);
    // The group keyed by isps: 2000; 2008 "Object not found" when there is none.
    QDResult findGroup(const TStringList& isps, CFFOGroupPtr& out);
    // eYes while group is listed, else eNo.
    QDResultCode hasGroup(CFFOGroup* group);
    // Queues a connect of group's channel isp to address through provider: the connector's answer.
    QDResult connect(CFFOGroup* group, const QDString& isp, const QDString& address,
                     const JediProviderAdapterPtr& provider);
    // Drops group's delayed tasks and queued connects: 2000.
    QDResult cancelGroup(CFFOGroup* group);
    // Takes group off the list once it is no longer in use, dropping its tasks and queued connects; a
    // group not listed is logged.
    void groupEmpty(CFFOGroup* group);
    // Has the scheduler watch socket for group's channel isp at address: 2000.
    QDResult registerSocket(CFFOGroup* group, const QDString& isp, const QDString& address,
                            const sockets::jscheduler::JSocketPtr& socket);
    // Stops watching socket: the scheduler's answer (2008 when it was not watched).
    QDResult unregisterSocket(const sockets::jscheduler::JSocketPtr& socket);
    // Runs task once on the scheduler thread after dueUs (microseconds of the scheduler clock): 2000.
    QDResult scheduleTask(CFFOGroup* group, int64_t dueUs, const IFFOSchedulerTaskPtr& task);
    // Drops group's delayed tasks.
    void removeGroupTasks(CFFOGroup* group);
    // A channel of group connected: the listeners are to hear when everything is down again.
    void markConnected(CFFOGroup* group);
    // Every channel of group is down: when every other listed group is all down too, and a channel
    // connected since the listeners were last told, tells them once.
    void notifyAllDown(CFFOGroup* group);

private:
    friend class CFFOMainTestPeer;

    // The listed group behind group, or empty; with the group-list lock held.
    CFFOGroupPtr findListed(CFFOGroup* group) const;
    // The listed group behind group, or empty; takes the group-list lock.
    CFFOGroupPtr listed(CFFOGroup* group);

    std::set<IFFOAllDownListenerPtr> listeners_;  // ordered by pointer; listenerLock_
    QDThreadMutex listenerLock_;
    std::vector<CFFOGroupPtr> groups_;  // in creation order; the owning references; groupListLock_
    // Set when a group connects a channel, cleared when the listeners are told; groupListLock_.
    bool allDownFlag_ = false;
    QDThreadMutex groupListLock_;
    const sockets::jscheduler::ISchedulerClockPtr clock_;  // never empty
    std::function<uint32_t()> random_;                     // never empty; guarded by randomLock_
    std::mutex randomLock_;
    CFFOConnector connector_;
    CFFOScheduler scheduler_;
};

}  // namespace comm::io::ffo
