// The common base of a link monitor: keeps the listeners, reads the "DisableLinkMonitor" switch
// when the configuration binds it, logs and fans out the three notifications. A platform part
// derived from it watches the network state, calls the notifications from its own thread and
// answers isLinkConnected; this library has none, so nothing installs one on this system. Its lock
// guards the listener set and is held while listeners are called.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/interface/IJInetLinkConnectMonitor.h"

namespace sockets::jinet {

class JInetConfig;

class JLinkConnectMonitorBase : public IJInetLinkConnectMonitor {
public:
    // 407.
    uint32_t getServiceId() const override;

    // Keeps the configuration (not owned) and reads "DisableLinkMonitor" of its "LinkMonitor"
    // entry: not 0 turns monitoring off; without the entry it stays on. Logs "Link Connect
    // Monitoring is Enabled" or "... Disabled" (information). Called once, by the configuration.
    void initialize(JInetConfig* config);
    bool isEnabled() const { return enabled_.load(); }

    void addListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) override;
    void removeListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) override;

protected:
    // For the platform part, from any thread. Each does nothing while monitoring is off; otherwise
    // it logs and calls every live listener, in the set's order, under the lock.
    void notifyConnectionEstablished(uint32_t kind);
    void notifyConnectionLost();
    void notifyDefaultRouteChanged(uint32_t kind);

private:
    using TListenerSet = std::set<std::weak_ptr<IJInetLinkConnectListener>,
                                  std::owner_less<std::weak_ptr<IJInetLinkConnectListener>>>;

    template <class Call>
    void notifyAll(const Call& call);

    JInetConfig* config_ = nullptr;  // not owned; set once by initialize
    std::atomic<bool> enabled_{true};
    QDThreadMutex mutex_;     // guards listeners_
    TListenerSet listeners_;  // by the identity of the listener; dead ones stay until removed
};

using JLinkConnectMonitorBasePtr = std::shared_ptr<JLinkConnectMonitorBase>;

}  // namespace sockets::jinet
