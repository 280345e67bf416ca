/*
 * Holds the link listeners as weak references, decides once at initialize whether monitoring is
 * on, and turns each notification into one log line and a call on every listener still alive.
 * Every notification checks the atomic switch first, then takes the mutex that also guards
 * addListener and removeListener, and hands notifyAll a lambda naming the listener method. The
 * monitor never keeps a listener alive, and expired entries are skipped.
 */
#include "sockets/jinet/interface/JLinkConnectMonitorBase.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/interface/EJInetLinkKind.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

uint32_t JLinkConnectMonitorBase::getServiceId() const {
    return eServiceLinkMonitor;
}

void JLinkConnectMonitorBase::initialize(JInetConfig* config) {
    config_ = config;
    const std::shared_ptr<QDClearEntry> entry =
        config_ != nullptr ? config_->getPersistentContext().openLinkMonitorEntry() : nullptr;
    bool enabled = true;
    if (entry != nullptr) {
        uint32_t disabled = 0;
        // A failed read leaves the default: monitoring on.
        (void)entry->getUInt32("DisableLinkMonitor", &disabled, 0);
        // Any non-zero value turns monitoring off: a stored 1 makes enabled false, and every later
        // notification returns at once.
        enabled = disabled == 0;
    }
    enabled_.store(enabled);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Link Connect Monitoring is %s",
                  enabled ? "Enabled" : "Disabled");
}

void JLinkConnectMonitorBase::addListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) {
    QDMutexLock lock(mutex_);
    listeners_.insert(listener);
}

void JLinkConnectMonitorBase::removeListener(const std::weak_ptr<IJInetLinkConnectListener>& listener) {
    QDMutexLock lock(mutex_);
    listeners_.erase(listener);
}

void JLinkConnectMonitorBase::notifyConnectionEstablished(uint32_t kind) {
    // Checked before the lock, so a disabled monitor never contends for it.
    if (!isEnabled()) {
        return;
    }
    QDMutexLock lock(mutex_);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "LinkConnectNotify: connection established [%s]",
                  getLinkKindName(kind));
    notifyAll([kind](IJInetLinkConnectListener& listener) { listener.linkConnectionEstablished(kind); });
}

void JLinkConnectMonitorBase::notifyConnectionLost() {
    if (!isEnabled()) {
        return;
    }
    QDMutexLock lock(mutex_);
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "LinkConnectNotify: connection lost");
    notifyAll([](IJInetLinkConnectListener& listener) { listener.linkConnectionLost(); });
}

void JLinkConnectMonitorBase::notifyDefaultRouteChanged(uint32_t kind) {
    if (!isEnabled()) {
        return;
    }
    QDMutexLock lock(mutex_);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "LinkConnectNotify: default route changed [%s]",
                  getLinkKindName(kind));
    notifyAll([kind](IJInetLinkConnectListener& listener) { listener.defaultRouteChanged(kind); });
}

template <class Call>
void JLinkConnectMonitorBase::notifyAll(const Call& call) {
    // A copy: a listener may add or remove listeners from its call, on this thread.
    const TListenerSet listeners = listeners_;
    for (const std::weak_ptr<IJInetLinkConnectListener>& entry : listeners) {
        // lock() is empty for a listener already destroyed, which is skipped; a live one is held
        // by this local pointer for the duration of its call.
        if (const IJInetLinkConnectListenerPtr listener = entry.lock()) {
            call(*listener);
        }
    }
}

}  // namespace sockets::jinet
