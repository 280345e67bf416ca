// The UDP protocol's services: the UDP spec-provider creator TSpecProviderCreator and the UDP
// socket-provider creator. The two UDP installers differ only in that creator and share its id and
// name, so whichever of them is installed first decides how UDP specs are found.
#pragma once

#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JUdpSocketProviderCreator.h"
#include "sockets/jinet/protocol/JProtocolInstallerBase.h"

namespace sockets::jinet {

template <class TSpecProviderCreator>
class JUdpInstallerT : public JProtocolInstallerBase {
protected:
    TInstallerRows rows() const override {
        return {
            row<TSpecProviderCreator>(eServiceUdpSpecProviderCreator, "UDP spec provider"),
            row<JUdpSocketProviderCreator>(eServiceUdpSocketProviderCreator, "UDP socket provider"),
        };
    }
};

}  // namespace sockets::jinet
