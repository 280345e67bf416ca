// What a startup source reads from: the protocol (none at first) and the connection-spec store.
#pragma once

#include <cstdint>

#include "sockets/jinet/detect/IStartupDetectSource.h"

namespace sockets::jinet {

class JConnectionSpecStore;

class JStartupDetectSourceBase : public IStartupDetectSource {
public:
    void setProtocol(uint32_t protocol) { protocol_ = protocol; }
    // Not owned.
    void setSpecStore(JConnectionSpecStore* store) { store_ = store; }

protected:
    uint32_t getProtocol() const { return protocol_; }
    JConnectionSpecStore* getSpecStore() const { return store_; }

private:
    uint32_t protocol_ = 0xFFFFFFFF;
    JConnectionSpecStore* store_ = nullptr;  // not owned
};

}  // namespace sockets::jinet
