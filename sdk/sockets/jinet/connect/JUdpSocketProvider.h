// The UDP socket provider: as the JEDI one, named "UDP connect"; the UDP connection-spec provider's compiler
// makes its plans.
#pragma once

#include "sockets/jinet/connect/JJediSocketProvider.h"

namespace sockets::jinet {

class JUdpSocketProvider : public JJediSocketProvider {
public:
    JUdpSocketProvider() : JJediSocketProvider("UDP connect") {}
};

}  // namespace sockets::jinet
