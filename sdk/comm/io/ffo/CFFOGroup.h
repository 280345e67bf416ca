// A fast-failover group: the channels to one logical server reachable over several Internet
// providers, keyed by its list of ISP labels. Servers of that list register with it and it keeps one
// of them active; the scheduler thread drives it (ticks, socket data, minute calls, delayed tasks)
// and the connector thread reports its connects.
//
// This form keeps the key, the registered servers with their activation and the measuring
// listeners; it opens no channels yet, so it has none, every connect result is dropped as one for an
// unknown channel, and it counts as all down.
//
// Made and listed by the main object, which it reaches through a weak reference (a server may keep
// the group after the main object is gone). Servers are listed by raw pointer: each takes itself out
// before it goes. The recursive group lock guards everything but the key and the ping interval.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/IFFOConnectCallback.h"
#include "comm/io/ffo/IFFOPinger.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class CFFOMain;
class CFFOServer;

class CFFOGroup : public IFFOPinger, public IFFOConnectCallback {
public:
    CFFOGroup(std::weak_ptr<CFFOMain> main, const TStringList& isps);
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

    // Connect results, on the connector thread; a result for a channel the group does not have
    // closes the socket and is logged.
    QDResult onConnected(const CFFOConnector::ConnectRequest& request, const QDString& address,
                         int32_t cookie, const sockets::jscheduler::JSocketPtr& socket) override;
    QDResult onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                             const QDResult& failure, int32_t wait) override;

    // For the main object: eYes when isps equals the key label by label, byte for byte; eNo otherwise.
    QDResultCode keyEquals(const TStringList& isps) const;
    // eYes while a server is registered.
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
    // 2000. removeServer: 2000, or 2008 when it is not listed; the group asks the main object to drop
    // it once no server is left. setServerEnabled activates an enabled server when none is active,
    // or moves on from a disabled active one.
    QDResult addServer(CFFOServer* server);
    QDResult removeServer(CFFOServer* server);
    void setServerEnabled(CFFOServer* server, bool enabled);
    bool hasServer(const CFFOServer* server);
    bool isActiveServer(const CFFOServer* server);

private:
    // With the lock held: makes server the active one and tells its owner.
    void activateServer(CFFOServer* server);
    // With the lock held and a server active: tells its owner and forgets it.
    void deactivateServer();
    // With the lock held: activates the first enabled server other than leaving, if any.
    void activateNextServer(const CFFOServer* leaving);
    std::shared_ptr<CFFOMain> lockMain() const;

    const std::weak_ptr<CFFOMain> main_;
    const TStringList isps_;  // the key, one label per channel
    QDThreadMutex lock_;
    std::vector<CFFOServer*> servers_;              // in order of registration; not owned
    CFFOServer* activeServer_ = nullptr;            // one of servers_, or null
    std::set<IFFOPingerListenerPtr> listeners_;     // ordered by address
    std::atomic<uint32_t> pingIntervalSeconds_{1};  // 1 to 30; read and set without the lock
};

}  // namespace comm::io::ffo
