// What every view of a protocol object tells about the protocol it stands for: its EJInetProtocol
// number and its name. Protocol objects keep no changing state, so any thread may ask.
#pragma once

#include <cstdint>

namespace sockets::jinet {

class IJInetProtocolAttributes {
public:
    virtual ~IJInetProtocolAttributes() = default;

    // An EJInetProtocol value.
    virtual uint32_t getProtocolId() const = 0;
    // A static text ("HTTP", "Jedi", "UDP", "HTTPS"), never null.
    virtual const char* getProtocolName() const = 0;
};

}  // namespace sockets::jinet
