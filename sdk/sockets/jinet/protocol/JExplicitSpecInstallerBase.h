// The base of the protocol installers over one given connection spec: the public spec is converted
// once (its source becomes Manual) and that one JConnectionSpec is shared by the installer and every
// creator it makes. A spec whose proxy host holds user information is refused before anything is
// installed, so that neither a resolver nor a credentials prompt nor a log line ever sees it.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

class JExplicitSpecInstallerBase : public JProtocolInstallerBase {
public:
    explicit JExplicitSpecInstallerBase(const ConnectionSpec& spec);

    // 2017 "Proxy address with user information ..." (JProxyUserInfo) for a proxy host with an "@",
    // the host unchanged; otherwise as JProtocolInstallerBase::install.
    QDResult install(IJInetServiceHost* host) override;

    const JConnectionSpecPtr& getSpec() const { return spec_; }

private:
    const JConnectionSpecPtr spec_;
};

}  // namespace sockets::jinet
