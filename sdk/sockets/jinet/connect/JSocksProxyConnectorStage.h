// The SOCKS 4 stage: on a connection to a SOCKS proxy (made by the plan's direct stage), it resolves
// the real target to an IPv4 address on the client side, sends one SOCKS 4 CONNECT request with the
// local user's login name as user id, and reads the proxy's 8-byte reply. After a granted reply the
// socket is a byte stream to the target. SOCKS 4 only: no host names for the proxy to resolve, no
// SOCKS 5, no IPv6.
//
// Owned by a shared pointer (the address source and the scheduler hear of it weakly). Holds the
// address source of the run. Scheduler thread of the plan only; no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JUnifiedAddressSource.h"
#include "sockets/jinet/connect/JConnectStageBase.h"
#include "sockets/jscheduler/IAddressTarget.h"
#include "sockets/jscheduler/ISocketEvent.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JSocksProxyConnectorStage : public JConnectStageBase,
                                  public jscheduler::IAddressTarget,
                                  public jscheduler::ISocketEvent {
public:
    static constexpr uint32_t kPathBit = 0x4;
    static constexpr size_t kReplySize = 8;

    // The reply codes of SOCKS 4.
    enum ReplyCode : uint8_t {
        eGranted = 90,
        eRejected = 91,
        eNoIdentd = 92,
        eIdentdMismatch = 93,
    };

    // The switches go to the target's address source: resolve the host name first; never fall back
    // to the other kind of address.
    JSocksProxyConnectorStage(bool preferHostName, bool noFallback);

    // The CONNECT request for the IPv4 address (network order) and port: version 4, command 1, the
    // port big-endian, the address, the user id and a zero byte.
    static std::vector<uint8_t> buildRequest(jscheduler::IPV4 address, uint16_t port, const QDString& userId);

    // The base cancel; the look-up of the target, when one runs, is withdrawn too (its late answer
    // would write a request on a cancelled plan's socket), and the watch of the socket ends.
    void cancel() override;

    // The target's address: the request goes out and the reply is awaited. Fails with 4002 and the
    // line "Failed to send out the SOCKS HELLO message" when the socket refuses the request, 2010
    // "Failed to send out the complete SOCKS HELLO message" when it takes only part of it, 4002 and
    // "Failed to start socket monitoring" when it cannot be watched.
    void handleIpv4Address(jscheduler::IPV4 address) override;
    // Fails with 4002 "IPv6 not supported for SOCKS proxies".
    void handleIpv6Address(const jscheduler::IPV6& address) override;
    // Fails with the cause, code 4002 and the line "Address resolution failed".
    void handleAddressFailure(const QDResult& cause) override;

    // Reads what is there of the reply, whatever the events. A read with nothing to read (2024)
    // waits for the next event; another failure fails the stage with its code and the line "Failed
    // to read the SOCKS response". A whole reply completes the stage when granted, and fails it
    // with 4002 otherwise: "Malformed reply from SOCKS server" for a version other than 0 and 4 or a
    // code outside 90 to 93, "SOCKS request rejected or failed" (91), "SOCKS server cannot connect
    // to identd" (92), "User name does not match identd name" (93).
    void handleSocketEvent(const jscheduler::JSocketPtr& socket, uint32_t events) override;

protected:
    // Resolves the target; fails with 2004 "Allocation failure" when the address source cannot be
    // made.
    void startStage() override;

private:
    friend class testing::JStageTestPeer;

    // Judges the whole reply.
    void checkReply();
    // Fails the stage with cause, line added and the code 4002.
    void fail(QDResult cause, const char* line);

    const bool preferHostName_;
    const bool noFallback_;
    std::shared_ptr<JUnifiedAddressSource> addressSource_;  // of the run; empty before the first
    std::array<uint8_t, kReplySize> reply_{};               // the reply as received
    size_t replyLength_ = 0;                                // bytes of reply_ received
};

}  // namespace sockets::jinet
