// Where a connection-spec provider delivers its answer to a client: the connection spec, or why there is
// none. Always on the client's own scheduler thread; providers hold the listener weakly, so an
// answer to a client that is gone reaches nobody.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jinet {

class IConnectionSpecListener {
public:
    virtual ~IConnectionSpecListener() = default;
    virtual void handleSpecAcquired(const JConnectionSpecPtr& spec) = 0;
    virtual void handleSpecAcquireFailed(const QDResult& failure) = 0;
};

using IConnectionSpecListenerPtr = std::shared_ptr<IConnectionSpecListener>;

}  // namespace sockets::jinet
