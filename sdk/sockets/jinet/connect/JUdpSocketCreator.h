// The creator of datagram sockets, without TCP options and without reuse-port.
#pragma once

#include "sockets/jinet/connect/JSocketCreatorBase.h"

namespace sockets::jinet {

class JUdpSocketCreator : public JSocketCreatorBase {
public:
    JUdpSocketCreator() : JSocketCreatorBase(false, false) {}
};

}  // namespace sockets::jinet
