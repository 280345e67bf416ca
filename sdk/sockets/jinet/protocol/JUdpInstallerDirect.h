// The UDP installer whose spec provider always answers a direct spec.
#pragma once

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/protocol/JUdpInstallerT.h"

namespace sockets::jinet {

class JUdpInstallerDirect : public JUdpInstallerT<JConnSpecProviderUdpDirectCreator> {};

}  // namespace sockets::jinet
