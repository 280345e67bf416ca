#include "comm/io/ffo/CFFOGroup.h"

#include <algorithm>
#include <utility>

#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/CFFOServer.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

namespace {

// The longest ping interval, in seconds.
constexpr uint32_t kMaxPingIntervalSeconds = 30;

}  // namespace

CFFOGroup::CFFOGroup(std::weak_ptr<CFFOMain> main, const TStringList& isps)
    : main_(std::move(main)), isps_(isps) {}

QDResult CFFOGroup::addListener(const IFFOPingerListenerPtr& listener) {
    QDMutexLock guard(lock_);
    if (!listeners_.insert(listener).second) {
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::removeListener(const IFFOPingerListenerPtr& listener) {
    QDMutexLock guard(lock_);
    if (listeners_.erase(listener) == 0) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::notImplemented() {
    return QDError::eNotImplemented;
}

uint32_t CFFOGroup::getState() {
    QDMutexLock guard(lock_);
    return activeServer_ == nullptr ? 1 : 2;
}

QDResult CFFOGroup::restart() {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr || main->hasGroup(this) != QDStatus::eYes) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::setPingInterval(uint32_t seconds) {
    QD_CHECK_PARAMETER(seconds != 0);
    pingIntervalSeconds_ = std::min(seconds, kMaxPingIntervalSeconds);
    return QDError::eNoError;
}

uint32_t CFFOGroup::getPingInterval() {
    return pingIntervalSeconds_;
}

uint64_t CFFOGroup::getChannelCount() {
    return isps_.size();
}

QDResult CFFOGroup::onConnected(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                int32_t /*cookie*/, const sockets::jscheduler::JSocketPtr& socket) {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main != nullptr && main->hasGroup(this) == QDStatus::eYes) {
        QDMutexLock guard(lock_);
        if (activeServer_ == nullptr) {
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                          "FFO connection established without active server: %s [%s] - dropping",
                          address.c_str(), request.key.c_str());
        } else {
            QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                          "Connected to unknown FFO server address: %s [%s]", address.c_str(),
                          request.key.c_str());
        }
    }
    socket->close();
    return QDError::eNoError;
}

QDResult CFFOGroup::onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                    const QDResult& failure, int32_t /*wait*/) {
    const std::shared_ptr<CFFOMain> main = lockMain();
    if (main == nullptr || main->hasGroup(this) != QDStatus::eYes) {
        return QDError::eNoError;
    }
    qdReportResult(QDLogLevel::eDebug, failure, QD_LOCATION);
    QDMutexLock guard(lock_);
    if (activeServer_ == nullptr) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "FFO connection failed without active server: %s [%s] - ignoring", address.c_str(),
                      request.key.c_str());
    } else {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "Connection failure received for unknown FFO server address: %s [%s]", address.c_str(),
                      request.key.c_str());
    }
    return QDError::eNoError;
}

QDResultCode CFFOGroup::keyEquals(const TStringList& isps) const {
    return isps == isps_ ? QDStatus::eYes : QDStatus::eNo;
}

QDResultCode CFFOGroup::isInUse() {
    QDMutexLock guard(lock_);
    return servers_.empty() ? QDStatus::eNo : QDStatus::eYes;
}

QDResultCode CFFOGroup::allChannelsDown() {
    return QDStatus::eYes;
}

QDResult CFFOGroup::onTick(int64_t /*nowUs*/) {
    return QDError::eNoError;
}

QDResult CFFOGroup::onData(int64_t /*nowUs*/, const QDString& /*isp*/, const QDString& /*address*/,
                           const sockets::jscheduler::JSocketPtr& /*socket*/) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Address not found for an FFO receive socket");
    return QDError::eNoError;
}

QDResult CFFOGroup::onMinute() {
    return QDError::eNoError;
}

QDResult CFFOGroup::addServer(CFFOServer* server) {
    QDMutexLock guard(lock_);
    servers_.push_back(server);
    if (activeServer_ == nullptr && server->isEnabled()) {
        activateServer(server);
    }
    return QDError::eNoError;
}

QDResult CFFOGroup::removeServer(CFFOServer* server) {
    QDMutexLock guard(lock_);
    const auto found = std::find(servers_.begin(), servers_.end(), server);
    if (found == servers_.end()) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    const bool wasActive = activeServer_ == server;
    if (wasActive) {
        deactivateServer();
    }
    servers_.erase(found);
    if (servers_.empty()) {
        guard.unlock();
        const std::shared_ptr<CFFOMain> main = lockMain();
        if (main != nullptr) {
            main->groupEmpty(this);
        }
        return QDError::eNoError;
    }
    if (wasActive) {
        activateNextServer(server);
    }
    return QDError::eNoError;
}

void CFFOGroup::setServerEnabled(CFFOServer* server, bool enabled) {
    QDMutexLock guard(lock_);
    if (enabled && activeServer_ == nullptr && std::count(servers_.begin(), servers_.end(), server) != 0) {
        activateServer(server);
    } else if (!enabled && activeServer_ == server) {
        deactivateServer();
        activateNextServer(server);
    }
}

bool CFFOGroup::hasServer(const CFFOServer* server) {
    QDMutexLock guard(lock_);
    return std::find(servers_.begin(), servers_.end(), server) != servers_.end();
}

bool CFFOGroup::isActiveServer(const CFFOServer* server) {
    QDMutexLock guard(lock_);
    return activeServer_ != nullptr && activeServer_ == server;
}

void CFFOGroup::activateServer(CFFOServer* server) {
    activeServer_ = server;
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Activating new FFO server: ips=%s, isps=%s",
                  server->getIpText().c_str(), server->getIspText().c_str());
    (void)server->getCallback()->onActiveChanged(true);
}

void CFFOGroup::deactivateServer() {
    (void)activeServer_->getCallback()->onActiveChanged(false);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Deactivating the active FFO server: ips=%s, isps=%s",
                  activeServer_->getIpText().c_str(), activeServer_->getIspText().c_str());
    activeServer_ = nullptr;
}

void CFFOGroup::activateNextServer(const CFFOServer* leaving) {
    for (CFFOServer* server : servers_) {
        if (server != leaving && server->isEnabled()) {
            activateServer(server);
            return;
        }
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Couldn't find new FFO server to activate");
}

std::shared_ptr<CFFOMain> CFFOGroup::lockMain() const {
    return main_.lock();
}

}  // namespace comm::io::ffo
