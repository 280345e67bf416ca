// The spec-provider broker of one network instance, a member of it: keeps the installed
// spec-provider creators (services 100-107) by id and the services every provider it sets up is
// given (the configuration, the connection-spec store, the authentication provider). The instance
// fills it while services are installed and shuts it down first when it goes. Its lock guards its
// own fields; it may be used from any thread.
#pragma once

#include <cstdint>
#include <map>

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"

namespace sockets::jinet {

class JConnectionSpecStore;
class JInetConfig;

class JSpecProviderBroker {
public:
    JSpecProviderBroker() = default;
    JSpecProviderBroker(const JSpecProviderBroker&) = delete;
    JSpecProviderBroker& operator=(const JSpecProviderBroker&) = delete;

    // Whether id is one of a spec-provider creator, 100-107.
    static bool isCreatorId(int64_t id);

    // Keeps creator under id: 2018 for an id outside 100-107, 2009 when one is kept there already
    // (the first stays), 2005 for an empty creator.
    QDResult registerCreator(int32_t id, const IConnectionSpecProviderCreatorPtr& creator);
    // The creator kept under id; empty when none is.
    IConnectionSpecProviderCreatorPtr getCreator(int32_t id);

    // Not owned: the instance keeps the configuration (401) and the store (404) while it keeps
    // the broker.
    void setConfig(JInetConfig* config);
    void setSpecStore(JConnectionSpecStore* store);
    void setAuthProvider(const JAuthProviderPtr& provider);

    // Forgets the configuration and the store; providers set up afterwards receive neither.
    void shutdown();

private:
    friend class JSpecProviderBrokerTestPeer;

    QDThreadMutex mutex_;                                            // guards everything below
    JAuthProviderPtr authProvider_;                                  // service 402; empty until set
    JInetConfig* config_ = nullptr;                                  // service 401; not owned
    JConnectionSpecStore* specStore_ = nullptr;                      // service 404; not owned
    std::map<int32_t, IConnectionSpecProviderCreatorPtr> creators_;  // by id, 100-107
};

}  // namespace sockets::jinet
