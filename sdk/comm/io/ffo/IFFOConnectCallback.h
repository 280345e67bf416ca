// The listener of one fast-failover connect request: hears, on the connector thread, either the
// connected socket with the server's cookie or the failure with the server's wait advice. Exactly
// one of the two for every request the connector executes; none for a request cancelled before.
// Implementations guard their own state and cope with results for channels they have dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/io/ffo/CFFOConnector.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class IFFOConnectCallback {
public:
    virtual ~IFFOConnectCallback() = default;

    // The handshake was accepted; socket (never blocking) is handed over. The result is ignored.
    virtual QDResult onConnected(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                 int32_t cookie, const sockets::jscheduler::JSocketPtr& socket) = 0;
    // The connect or the handshake failed; wait is the server's advice in seconds (0 when it gave
    // none). The result is ignored.
    virtual QDResult onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                                     const QDResult& failure, int32_t wait) = 0;
};

}  // namespace comm::io::ffo
