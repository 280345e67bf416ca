// The creator of stream sockets; with reusePort its sockets may share a local address and port
// with others that have the option too.
#pragma once

#include "sockets/jinet/connect/JSocketCreatorBase.h"

namespace sockets::jinet {

class JTcpSocketCreator : public JSocketCreatorBase {
public:
    explicit JTcpSocketCreator(bool reusePort) : JSocketCreatorBase(true, reusePort) {}
};

}  // namespace sockets::jinet
