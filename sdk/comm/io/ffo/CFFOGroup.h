// A fast-failover group: the channels to one logical server reachable over several Internet
// providers, keyed by its list of ISP labels (one channel a label). Servers of that list register
// with it and it keeps one of them active; it opens one channel per label to the active server's
// address for it through the connector, checks that every channel reached the same server instance
// (cookie), retries failed channels with back-off, pings every open channel each interval with a
// 4-byte unit, keeps faded round-trip statistics per channel and per pair of channels (half-life
// 30 s) and lets its monitors evaluate them.
//
// Channel unit: 0x41 0x42, then the 16-bit sequence number, low byte first; the server echoes each.
//
// Made and listed by the main object, which it reaches through a weak reference (a server or
// monitor may keep the group after the main object is gone). Servers and monitors are listed by raw
// pointer: each takes itself out before it goes. The recursive group lock guards everything but the
// key and the ping interval. Under it the group calls the main object only to stop watching a
// socket; every other call to the main object (connects, cancels, tasks, socket registration, the
// all-down report, its own removal) is collected and made once the operation has let the lock go,
// because the main object asks groups under its own lock. Monitor hooks and listener notifications
// run under the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/IFFOConnectCallback.h"
#include "comm/io/ffo/IFFOPinger.h"
#include "comm/io/ffo/IFFOSchedulerTask.h"
#include "comm/io/ffo/JediProviderAdapter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class CFFOMain;
class CFFOMonitorBase;
class CFFOServer;

class CFFOGroup : public IFFOPinger, public IFFOConnectCallback {
public:
    // Labels compare byte by byte.
    struct LabelLess {
        bool operator()(const QDString& a, const QDString& b) const {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };

    // One channel: the active server's address for a label, its open socket and its statistics.
    // Owned by the group; every field under the group lock.
    struct AddrStat {
        CFFOGroup* group = nullptr;                      // the owner
        QDString address;                                // the active server's IP text for the label
        JediProviderAdapterPtr provider;                 // empty when it could not be made
        sockets::jscheduler::JSocketPtr socket;          // the open channel, or empty
        bool fresh = true;                               // no connect result yet
        bool refused = false;                            // the server refused this channel
        uint32_t reconnectDelay = 0;                     // seconds of the last back-off
        QDResult sendResult;                             // of the last ping (or its time-out)
        uint8_t partial[4] = {};                         // bytes of an incomplete unit; at most 3 used
        uint32_t partialCount = 0;                       // valid bytes of partial
        uint16_t lastEcho = 0;                           // sequence number of the last echo
        double lastEchoTime = 0;                         // seconds of uptime of the last echo
        double sample = 0;                               // seconds: the round trip of the last estimator run
        double sampleSum = 0;                            // seconds: the faded sum of the samples
        std::map<QDString, double, LabelLess> pairSums;  // faded sums of squared sample differences
    };
    using AddrStatPtr = std::shared_ptr<AddrStat>;
    using Channels = std::map<QDString, AddrStatPtr, LabelLess>;

    // A channel's delayed reconnect, run on the scheduler thread.
    class CFFOGroupConnectTask : public IFFOSchedulerTask {
    public:
        CFFOGroupConnectTask(CFFOGroup* group, const QDString& key, const AddrStat& channel);
        QDResult execute() override;

    private:
        CFFOGroup* const group_;  // kept alive by the scheduler's entry for the task
        const QDString key_;
        const QDString address_;
        const JediProviderAdapterPtr provider_;
    };

    // firstSequence: the number the first ping counts up from.
    CFFOGroup(std::weak_ptr<CFFOMain> main, const TStringList& isps, uint16_t firstSequence);
    // Closes the channels still open.
    ~CFFOGroup() override;
    CFFOGroup(const CFFOGroup&) = delete;
    CFFOGroup& operator=(const CFFOGroup&) = delete;

    QDResult addListener(const IFFOPingerListenerPtr& listener) override;
    QDResult removeListener(const IFFOPingerListenerPtr& listener) override;
    QDResult notImplemented() override;
    uint32_t getState() override;
    QDResult restart() override;
    QDResult setPingInterval(uint32_t seconds) override;
    uint32_t getPingInterval() override;
    uint64_t getChannelCount() override;

    // Connect results, on the connector thread.
    QDResult onConnected(const CFFOConnector::ConnectRequest& request, const QDString& address,
                         int32_t cookie, const sockets::jscheduler::JSocketPtr& socket) override;
    QDResult onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                             const QDResult& failure, int32_t wait) override;

    // For the main object: eYes when isps equals the key label by label, byte for byte; eNo otherwise.
    QDResultCode keyEquals(const TStringList& isps) const;
    // eYes while a monitor or a server is listed.
    QDResultCode isInUse();
    // eYes when no channel is waiting for its first connect result and none is open.
    QDResultCode allChannelsDown();
    const TStringList& getIsps() const { return isps_; }

    // For the scheduler thread: the tick once a second, a watched socket turned readable, the minute
    // call. Virtual so that tests can watch the scheduler's calls.
    virtual QDResult onTick(int64_t nowUs);
    virtual QDResult onData(int64_t nowUs, const QDString& isp, const QDString& address,
                            const sockets::jscheduler::JSocketPtr& socket);
    virtual QDResult onMinute();

    // For servers. addServer appends (activating the server when none is active and it is enabled):
    // 2000. removeServer: 2000, or 2008 when it is not listed. setServerEnabled activates an enabled
    // server when none is active, or moves on from a disabled active one.
    QDResult addServer(CFFOServer* server);
    QDResult removeServer(CFFOServer* server);
    void setServerEnabled(CFFOServer* server, bool enabled);
    bool hasServer(const CFFOServer* server);
    bool isActiveServer(const CFFOServer* server);

    // For monitors: attach (2000) and detach (2000, or 2008 when not attached); the group goes once
    // it has neither monitors nor servers.
    QDResult addMonitor(CFFOMonitorBase* monitor);
    QDResult removeMonitor(CFFOMonitorBase* monitor);
    // The tasks a monitor makes at a switch: call its onSwitchCheck or onSwitchReport under the lock,
    // while it is still attached; a report task the check makes is scheduled after the lock is let go.
    void notifyPerfCheck(CFFOMonitorBase* monitor, int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                         const std::vector<uint32_t>& before);
    void notifyPerfSend(CFFOMonitorBase* monitor, int64_t timeUs, uint32_t oldChannel, uint32_t newChannel,
                        const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);

    // Read by monitors with the lock held (lock()).
    QDThreadMutex& lock() { return lock_; }
    const Channels& channels() const { return channels_; }
    double sampleCount() const { return sampleCount_; }
    double threshold() const { return threshold_; }
    double lastEstimate() const { return lastEstimate_; }
    bool isMeasuring() const { return measuring_; }
    // The main object, or empty once it is gone.
    std::shared_ptr<CFFOMain> lockMain() const { return main_.lock(); }

private:
    friend class CFFOGroupTestPeer;

    // Calls to the main object gathered under the lock, made once it is let go, in this order.
    struct Deferred {
        bool cancel = false;  // drop the group's tasks and queued connects
        struct Connect {
            QDString key;
            QDString address;
            JediProviderAdapterPtr provider;
        };
        std::vector<Connect> connects;
        std::vector<std::pair<int64_t, IFFOSchedulerTaskPtr>> tasks;  // due microseconds, task
        bool markConnected = false;
        struct Register {
            QDString key;
            QDString address;
            sockets::jscheduler::JSocketPtr socket;
        };
        std::vector<Register> registrations;
        bool groupEmpty = false;
        bool allDownCheck = false;  // see whether every channel is down now
    };

    // Makes the gathered calls; the lock must not be held.
    void run(Deferred& work);
    // With the lock held, each as the group's algorithms name them.
    void activateServer(CFFOServer* server);
    void deactivateServer(Deferred& work);
    void activateNextServer(const CFFOServer* leaving);
    void closeAllChannels(Deferred& work);
    void connectAllChannels(Deferred& work);
    void revokeActiveServer(Deferred& work);
    void giveUpServer(bool cookieMismatch, Deferred& work);
    void dropChannel(const QDString& key, AddrStat& channel, int64_t nowUs, Deferred& work);
    void closeSocket(AddrStat& channel);
    bool allChannelsDownLocked() const;
    void onAllChannelsDown(Deferred& work);
    void updateEstimates(int64_t nowUs);
    void sendPings(int64_t nowUs, Deferred& work);
    void stopMeasuring(bool hasActiveServer);
    int64_t nowUs() const;
    // Whether both lists are empty, so that the group asks to be dropped.
    bool unused() const { return servers_.empty() && monitors_.empty(); }

    const std::weak_ptr<CFFOMain> main_;
    const TStringList isps_;  // the key, one label per channel
    Channels channels_;       // one per label of the active server; empty without one
    QDThreadMutex lock_;
    std::vector<CFFOMonitorBase*> monitors_;        // in order of attachment; not owned
    std::vector<CFFOServer*> servers_;              // in order of registration; not owned
    CFFOServer* activeServer_ = nullptr;            // one of servers_, or null
    std::set<IFFOPingerListenerPtr> listeners_;     // ordered by address
    uint16_t sequence_;                             // of the last ping
    double measureStart_ = 0;                       // seconds of uptime
    double lastEstimate_ = 0;                       // seconds of uptime of the last estimator run
    double pingSent_ = 0;                           // seconds of uptime of the last ping round
    double sampleCount_ = 0;                        // the faded number of samples N
    double threshold_ = 0;                          // the test's critical value for N
    bool wasMeasuring_ = false;                     // a measuring period has run
    bool measuring_ = false;                        // a measuring period runs
    bool allDown_ = false;                          // every channel failed since the last reset
    std::atomic<uint32_t> pingIntervalSeconds_{1};  // 1 to 30; read and set without the lock
    uint32_t tickCount_ = 0;                        // ticks since the last ping round
};

using CFFOGroupPtr = std::shared_ptr<CFFOGroup>;

}  // namespace comm::io::ffo
