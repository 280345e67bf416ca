// The common part of the stages that talk to an HTTP proxy over the plan's connection to it (the
// CONNECT tunnel, a plain request, the HTTP ping): the target behind the proxy and how to name it
// in the request. Scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/JConnectStageBase.h"

namespace sockets::jinet {

namespace testing {
class JStageTestPeer;
}

class JHttpProxyConnectorStageBase : public JConnectStageBase {
public:
    static constexpr uint32_t kPathBit = 0x2;

    // Both host options false.
    JHttpProxyConnectorStageBase();

    // preferHostName: name the target by its host name when it has one; useIpv6: the target is
    // reached over IPv6, so its host name is no fallback for a missing IPv4 address.
    void setHostOptions(bool preferHostName, bool useIpv6);

protected:
    // How the request names the target: with preferHostName, its host name, else its literal IPv4
    // address dashed ("10-1-2-3") with the service domain suffix appended; otherwise its dotted IPv4
    // address, else (not over IPv6) its host name. Empty when none of these exists.
    QDString getProxyHostText() const;
    // Fails the stage with 2008 "No host": the target has no name the proxy could use.
    void failNoHost();

private:
    friend class testing::JStageTestPeer;

    bool preferHostName_ = false;
    bool useIpv6_ = false;
};

}  // namespace sockets::jinet
