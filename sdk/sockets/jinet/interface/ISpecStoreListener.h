// Whoever the connection-spec store hands a connection spec to: a client waiting for the connection spec of
// its protocol, or the store's one listener that sees every stored connection spec.
#pragma once

#include <memory>

#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jinet {

class ISpecStoreListener {
public:
    virtual ~ISpecStoreListener() = default;

    // A connection spec of the protocol asked for (a client) or just stored (the listener); the receiver's
    // own copy.
    virtual void specStored(const JConnectionSpecPtr& spec) = 0;
};

using ISpecStoreListenerPtr = std::shared_ptr<ISpecStoreListener>;

}  // namespace sockets::jinet
