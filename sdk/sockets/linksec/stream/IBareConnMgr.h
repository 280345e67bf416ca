// The factory of TLS connections: one TLS context with its protocol version, cipher list, trusted
// roots and peer verification, shared by every connection it makes. Owned by a shared pointer; each
// connection keeps its manager alive. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/linksec/IConnection.h"

class QDMemBlock;
class QDString;

namespace linksec::stream {

class IBareConnMgr {
public:
    // A new connection, ready for its first handshake step, in out (only on success). serverId is
    // kept by the connection for its life; hostName is the name the peer's certificate must carry
    // and the server name the connection announces (none for an address literal). An empty host
    // name applies the service's default name rule instead. 2021 when the manager is not set up.
    virtual QDResult createConnection(const QDMemBlock& serverId, const QDString& hostName,
                                      std::shared_ptr<IConnection>& out) = 0;
    // 2 for a manager that makes client connections; 0 until set-up has succeeded.
    virtual uint32_t getMode() = 0;

    virtual ~IBareConnMgr() = default;
};

}  // namespace linksec::stream
