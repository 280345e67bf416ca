// The UDP installer of start-up: its spec provider derives the UDP spec from the JEDI protocol's
// detected one.
#pragma once

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/protocol/JUdpInstallerT.h"

namespace sockets::jinet {

class JUdpInstaller : public JUdpInstallerT<JConnSpecProviderUdpFakeCreator> {};

}  // namespace sockets::jinet
