// The socket provider that reuses a connected socket: its connections are made by a reuse socket
// creator over that socket. Otherwise as JSimpleSocketProvider, labelled "Reuse" with logging on.
#pragma once

#include "sockets/jinet/connect/JSimpleSocketProvider.h"

namespace sockets::jinet {

class JReuseSocketProvider : public JSimpleSocketProvider {
public:
    JReuseSocketProvider(JAddressPtr target, jscheduler::JSocketPtr socket, bool forSsl)
        : JSimpleSocketProvider("Reuse", true, std::move(target), forSsl), socket_(std::move(socket)) {}

protected:
    std::shared_ptr<jscheduler::IJSocketCreator> createSocketCreator() override;

private:
    const jscheduler::JSocketPtr socket_;
};

}  // namespace sockets::jinet
