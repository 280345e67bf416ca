// Test access to the spec-provider broker: the services it would hand to the providers it sets up.
// For test programs only.
#pragma once

#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/interface/JSpecProviderBroker.h"

namespace sockets::jinet {

class JSpecProviderBrokerTestPeer {
public:
    static JInetConfig* config(JSpecProviderBroker& broker) {
        QDMutexLock lock(broker.mutex_);
        return broker.config_;
    }
    static JConnectionSpecStore* specStore(JSpecProviderBroker& broker) {
        QDMutexLock lock(broker.mutex_);
        return broker.specStore_;
    }
    static JAuthProviderPtr authProvider(JSpecProviderBroker& broker) {
        QDMutexLock lock(broker.mutex_);
        return broker.authProvider_;
    }
};

}  // namespace sockets::jinet
