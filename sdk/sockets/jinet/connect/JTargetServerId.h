// The server id a binder hands its coordinator: the data block of the connection-spec provider's address
// group holding the first target, for the TLS sessions of that group's servers.
#pragma once

#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"

namespace sockets::jinet {

// Empty when there is no target or the provider knows no group holding it.
inline std::shared_ptr<QDMemBlock> findTargetServerId(const IConnectionSpecProvider& provider,
                                                      const JAddressList& targets) {
    std::shared_ptr<QDMemBlock> serverId;
    if (!targets.empty() && !provider.findTargetAddressData(targets.front(), serverId)) {
        serverId.reset();
    }
    return serverId;
}

}  // namespace sockets::jinet
