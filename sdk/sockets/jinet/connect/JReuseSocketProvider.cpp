/*
 * Each time the base asks for a creator, the config makes a reuse socket creator over the kept
 * socket.
 */
#include "sockets/jinet/connect/JReuseSocketProvider.h"

#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

std::shared_ptr<jscheduler::IJSocketCreator> JReuseSocketProvider::createSocketCreator() {
    return config_->createReuseSocketCreator(socket_);
}

}  // namespace sockets::jinet
