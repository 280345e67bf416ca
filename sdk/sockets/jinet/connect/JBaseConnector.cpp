/*
 * Stores what init and the setters pass, each call overwriting the earlier value, for derived
 * connectors to read through the protected getters.
 */
#include "sockets/jinet/connect/JBaseConnector.h"

namespace sockets::jinet {

// A null serverId is stored as given.
void JBaseConnector::init(const JAddressPtr& target, uint32_t index,
                          const std::shared_ptr<QDMemBlock>& serverId) {
    target_ = target;
    index_ = index;
    serverId_ = serverId;
}

void JBaseConnector::setAuthProvider(const std::shared_ptr<JAuthProvider>& authProvider) {
    authProvider_ = authProvider;
}

void JBaseConnector::setSpecCompiler(ISpecCompiler* compiler) {
    compiler_ = compiler;
}

void JBaseConnector::setConfig(JInetConfig* config) {
    config_ = config;
}

void JBaseConnector::setListener(IConnectorListener* listener) {
    listener_ = listener;
}

}  // namespace sockets::jinet
