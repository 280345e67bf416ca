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
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/connect/JPortList.h"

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

    // The spec provider for the addresses and ports, from the creator of each lookup: JEDI 100,
    // HTTP 104, HTTPS 106, UDP 103, JEDI cached 101, JEDI direct 102. Every lookup first empties
    // out (and clears shared). Each gives a fresh provider from its creator, set up with the
    // configuration, the store, the authentication provider, the ports and the addresses, in that
    // order, and started for the detecting three (100, 104, 106); shared stays false. 2018 without
    // the creator, 2008 when it makes none.
    QDResult getJediProvider(const JAddressList& addresses, const PortList& ports,
                             IConnectionSpecProviderPtr& out, bool& shared);
    QDResult getHttpProvider(const JAddressList& addresses, const PortList& ports,
                             IConnectionSpecProviderPtr& out, bool& shared);
    QDResult getHttpsProvider(const JAddressList& addresses, const PortList& ports,
                              IConnectionSpecProviderPtr& out, bool& shared);
    QDResult getUdpProvider(const JAddressList& addresses, const PortList& ports,
                            IConnectionSpecProviderPtr& out, bool& shared);
    QDResult getJediCachedProvider(const JAddressPtr& address, const PortList& ports,
                                   IConnectionSpecProviderPtr& out);
    QDResult getJediDirectProvider(const JAddressList& addresses, const PortList& ports,
                                   IConnectionSpecProviderPtr& out);

private:
    friend class JSpecProviderBrokerTestPeer;

    // A provider from the creator id set up as the lookups describe; started when asked.
    QDResult setUpProvider(int32_t id, const JAddressList& addresses, const PortList& ports, bool start,
                           IConnectionSpecProviderPtr& out);

    QDThreadMutex mutex_;                                            // guards everything below
    JAuthProviderPtr authProvider_;                                  // service 402; empty until set
    JInetConfig* config_ = nullptr;                                  // service 401; not owned
    JConnectionSpecStore* specStore_ = nullptr;                      // service 404; not owned
    std::map<int32_t, IConnectionSpecProviderCreatorPtr> creators_;  // by id, 100-107
};

}  // namespace sockets::jinet
