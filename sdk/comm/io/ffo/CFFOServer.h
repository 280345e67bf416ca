// One candidate far end of a fast-failover group's channels: for each ISP label of the group the IP
// address (and optional host name) that reaches the server over that provider, and the ports to
// try. It registers with the group of its ISP list, which activates one registered server at a time,
// and keeps the cookie of the server instance that its first accepted channel announced.
//
// Owned by the caller through IFFOServer; holds its group by shared pointer while registered (the
// group lists it by raw pointer and forgets it when the server goes). Any thread; the lock guards
// only the group reference and the enabled flag, and the group is always called after releasing it
// because the group calls back into servers under its own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "comm/io/ffo/IFFOServer.h"
#include "comm/io/ffo/IFFOServerCallback.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::io::ffo {

class CFFOGroup;

class CFFOServer : public IFFOServer {
public:
    CFFOServer(bool enabled, IFFOServerCallbackPtr callback);
    // Takes the server out of its group first (a failure there is ignored).
    ~CFFOServer() override;
    CFFOServer(const CFFOServer&) = delete;
    CFFOServer& operator=(const CFFOServer&) = delete;

    // A server for isps (the group key), ips and names (host names; may be shorter) per label and
    // ports, registered with the group of isps (made when there is none), into out: 2000; 2002
    // without a callback; 2007 while the module is stopped; 2005 when ips has fewer entries than
    // isps (the group would read past them); a failure of the group, without a server.
    static QDResult create(const TStringList& isps, const TStringList& ips, const TStringList& names,
                           const TPortList& ports, bool enabled, const IFFOServerCallbackPtr& callback,
                           IFFOServerPtr& out);

    QDResult setEnabled(bool enabled) override;
    uint32_t getState() override;

    // The cookie of a channel to the active server that completed its handshake: adopts the first
    // one (true); afterwards whether it equals the adopted one. Under the group's lock only.
    bool checkCookie(int32_t cookie);
    // The group gives the server up: the owner hears onRevoked(cookieMismatch), then the server
    // leaves its group for good.
    void revoked(bool cookieMismatch);
    // Leaves the group held (result ignored) and registers with group unless it is empty: the new
    // group's answer, or 2000.
    QDResult setGroup(const std::shared_ptr<CFFOGroup>& group);

    // The list setters: the ISP list (and its log text), the IP and host-name lists together (and the
    // IP log text), the ports.
    void setIsps(const TStringList& isps);
    void setAddresses(const TStringList& ips, const TStringList& names);
    void setPorts(const TPortList& ports);

    bool isEnabled();
    const TStringList& getIsps() const { return isps_; }
    const TStringList& getIps() const { return ips_; }
    const TStringList& getNames() const { return names_; }
    const TPortList& getPorts() const { return ports_; }
    const QDString& getIspText() const { return ispText_; }
    const QDString& getIpText() const { return ipText_; }
    const IFFOServerCallbackPtr& getCallback() const { return callback_; }

private:
    std::shared_ptr<CFFOGroup> currentGroup();

    std::shared_ptr<CFFOGroup> group_;  // empty before registration and after revocation; lock_
    bool enabled_;                      // lock_
    QDThreadMutex lock_;
    const IFFOServerCallbackPtr callback_;  // never empty
    TStringList isps_;                      // the group key
    TStringList ips_;                       // per label, same order
    TStringList names_;                     // per label; missing entries count as empty
    TPortList ports_;                       // shared by every address
    QDString ispText_;                      // isps_ joined with ","
    QDString ipText_;                       // ips_ joined with ","
    bool cookieSet_ = false;                // under the group's lock
    int32_t cookie_ = 0;                    // the adopted cookie, once cookieSet_
};

}  // namespace comm::io::ffo
