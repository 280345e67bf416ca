/*
 * Joins a server to its failover group and tracks its state there. create checks the arguments,
 * fills the ISP, address and port lists, then hands the server to the group that the running main
 * object gives out for the ISP list. setEnabled, getState, setGroup and the destructor copy the
 * group pointer or flag under lock_ and call the group only after letting it go. revoked and the
 * destructor end the membership, the first by dropping the group reference and the second by
 * asking the group to remove the server. checkCookie keeps the first cookie it sees and compares
 * every later one against it.
 */
#include "comm/io/ffo/CFFOServer.h"

#include <utility>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/FFOModule.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::io::ffo {

CFFOServer::CFFOServer(bool enabled, IFFOServerCallbackPtr callback)
    : enabled_(enabled), callback_(std::move(callback)) {}

CFFOServer::~CFFOServer() {
    // The group is copied under lock_ and called without it, so removeServer may call back into
    // servers without deadlocking on this one.
    const std::shared_ptr<CFFOGroup> group = currentGroup();
    if (group != nullptr) {
        (void)group->removeServer(this);
    }
}

QDResult CFFOServer::create(const TStringList& isps, const TStringList& ips, const TStringList& names,
                            const TPortList& ports, bool enabled, const IFFOServerCallbackPtr& callback,
                            IFFOServerPtr& out) {
    // Checked before anything is built, so callback_ is never empty and revoked can call it
    // without a test.
    if (callback == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNullPointer);
    }
    const std::shared_ptr<CFFOMain> main = currentMain();
    if (main == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotInitialized);
    }
    // Reports 2005 when there are fewer IPs than ISPs, for example two ISPs with one IP. It runs
    // before getGroup, so a refused server never makes a group.
    QD_CHECK_PARAMETER(ips.size() >= isps.size());
    const auto server = std::make_shared<CFFOServer>(enabled, callback);
    // The lists and their log texts are in place before the server is handed to the group.
    server->setIsps(isps);
    server->setAddresses(ips, names);
    server->setPorts(ports);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Creating FFO server [%s] for [%s]",
                  server->ipText_.c_str(), server->ispText_.c_str());
    std::shared_ptr<CFFOGroup> group;
    // On a failure here or in setGroup, out keeps its old value and the new server is destroyed
    // when this returns.
    QD_RETURN_IF_ERROR(main->getGroup(isps, group));
    QD_RETURN_IF_ERROR(server->setGroup(group));
    out = server;
    return QDError::eNoError;
}

QDResult CFFOServer::setEnabled(bool enabled) {
    std::shared_ptr<CFFOGroup> group;
    {
        QDMutexLock guard(lock_);
        enabled_ = enabled;
        // enabled_ is stored even with no group, so a later getState still reports it. The group
        // hears only if one is held.
        group = group_;
    }
    if (group != nullptr) {
        group->setServerEnabled(this, enabled);
    }
    return QDError::eNoError;
}

uint32_t CFFOServer::getState() {
    std::shared_ptr<CFFOGroup> group;
    bool enabled = false;
    {
        QDMutexLock guard(lock_);
        group = group_;
        enabled = enabled_;
    }
    // A server whose group has already dropped it from its list but is still held counts as
    // unregistered. This check comes before the enabled flag, so an enabled but revoked server
    // reports kUnregistered.
    if (group == nullptr || !group->hasServer(this)) {
        return kUnregistered;
    }
    if (!enabled) {
        return kDisabled;
    }
    return group->isActiveServer(this) ? kActive : kStandby;
}

bool CFFOServer::checkCookie(int32_t cookie) {
    // Reads and writes cookieSet_ and cookie_ without lock_, relying on the caller's lock. With 7
    // first, a later 7 gives true and 9 gives false. The mismatch is not adopted, so 7 still
    // passes afterwards.
    if (!cookieSet_) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "Setting cookie for active server: cookie=%d, ips=%s, isps=%s", cookie, ipText_.c_str(),
                      ispText_.c_str());
        cookieSet_ = true;
        cookie_ = cookie;
        return true;
    }
    if (cookie != cookie_) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "Cookie for active server differs: old=%d, new=%d, ips=%s, isps=%s", cookie_, cookie,
                      ipText_.c_str(), ispText_.c_str());
        return false;
    }
    return true;
}

void CFFOServer::revoked(bool cookieMismatch) {
    (void)callback_->onRevoked(cookieMismatch);
    std::shared_ptr<CFFOGroup> dropped;  // let go after the lock
    QDMutexLock guard(lock_);
    dropped = std::move(group_);
}

QDResult CFFOServer::setGroup(const std::shared_ptr<CFFOGroup>& group) {
    std::shared_ptr<CFFOGroup> previous;
    {
        QDMutexLock guard(lock_);
        // The swap happens under lock_, but the old group is left and the new one joined only
        // after the lock is released.
        previous = std::exchange(group_, group);
    }
    if (previous != nullptr) {
        (void)previous->removeServer(this);
    }
    // An empty group only leaves the old one. Nothing is registered.
    if (group == nullptr) {
        return QDError::eNoError;
    }
    return group->addServer(this);
}

void CFFOServer::setIsps(const TStringList& isps) {
    isps_ = isps;
    ispText_ = joinStrings(isps_);
}

void CFFOServer::setAddresses(const TStringList& ips, const TStringList& names) {
    ips_ = ips;
    names_ = names;
    ipText_ = joinStrings(ips_);
}

void CFFOServer::setPorts(const TPortList& ports) {
    ports_ = ports;
}

bool CFFOServer::isEnabled() {
    QDMutexLock guard(lock_);
    return enabled_;
}

std::shared_ptr<CFFOGroup> CFFOServer::currentGroup() {
    QDMutexLock guard(lock_);
    return group_;
}

}  // namespace comm::io::ffo
