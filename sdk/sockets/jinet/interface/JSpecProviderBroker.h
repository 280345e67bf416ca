// The connection-spec provider broker of one network instance, a member of it: keeps the installed
// connection-spec provider creators (services 100-107) by id and the services every provider it sets up is
// given (the configuration, the connection-spec store, the authentication provider), and decides
// for each lookup whether the caller shares the instance-wide detecting provider of its protocol
// (one per protocol, for one port set), gets a private one (while customParam_ForceMultProv or
// the persisted "ForceVerify" is set) or falls back to a direct provider (other ports). A persisted
// "ForceRescan" makes the next detecting lookup stop every shared provider. The instance fills it
// while services are installed and shuts it down first when it goes. Its lock guards its own
// fields; it may be used from any thread.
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

    // Whether id is one of a connection-spec provider creator, 100-107.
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

    // Stops and drops the shared providers, then forgets the configuration and the store;
    // providers set up afterwards receive neither.
    void shutdown();

    // The connection-spec provider for the addresses and ports. Every lookup first empties out (and clears
    // shared). A provider is set up with the configuration, the store, the authentication
    // provider, the ports and the addresses, in that order. 2018 without the creator.
    //
    // Detecting lookups (JEDI 100, HTTP 104, HTTPS 106): the started provider shared by every
    // caller with the same port set (shared true once others may use it; the caller's addresses
    // are added to it); a private started one while forced; for other ports, or when the creator
    // makes none, what the protocol's direct lookup (102, 105, 107) answers.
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
    // UDP 103, JEDI cached 101 and the direct ones: a new provider, never started, never shared;
    // 2008 when the creator makes none.
    QDResult getJediDirectProvider(const JAddressList& addresses, const PortList& ports,
                                   IConnectionSpecProviderPtr& out);
    QDResult getHttpDirectProvider(const JAddressList& addresses, const PortList& ports,
                                   IConnectionSpecProviderPtr& out);
    QDResult getHttpsDirectProvider(const JAddressList& addresses, const PortList& ports,
                                    IConnectionSpecProviderPtr& out);

private:
    friend class JSpecProviderBrokerTestPeer;

    // What every provider set up is handed.
    struct Services {
        JInetConfig* config;
        JConnectionSpecStore* specStore;
        JAuthProviderPtr authProvider;
    };

    // A provider of the creator id set up as the lookups describe, never started.
    QDResult getSimpleProvider(int32_t id, const JAddressList& addresses, const PortList& ports,
                               IConnectionSpecProviderPtr& out);
    // A detecting lookup: the provider of getProvider, else the direct lookup's.
    QDResult getDetectingProvider(const char* function, int32_t id, int32_t directId,
                                  const JAddressList& addresses, const PortList& ports,
                                  IConnectionSpecProviderPtr& singleton, IConnectionSpecProviderPtr& out,
                                  bool& shared);
    // The shared, a private or (other ports, or none made) no provider; under the lock.
    IConnectionSpecProviderPtr getProvider(const char* function, IConnectionSpecProviderCreator& creator,
                                           const JAddressList& addresses, const PortList& ports,
                                           IConnectionSpecProviderPtr& singleton, bool& shared);
    // A persisted "ForceRescan" stops the shared providers; the value is consumed. Lock held.
    void _checkForCleanup();
    // Whether the persisted "ForceVerify" is set. Lock held.
    bool checkForceVerify();
    // Stops and drops the shared providers (JEDI, HTTP, HTTPS). Lock held.
    void resetSingletons();
    Services getServices();
    static IConnectionSpecProviderPtr setUpProvider(IConnectionSpecProviderCreator& creator,
                                                    const Services& services, const JAddressList& addresses,
                                                    const PortList& ports);
    // A provider set up as setUpProvider does, then started: what the detecting lookups hand out.
    static IConnectionSpecProviderPtr createStartedProvider(IConnectionSpecProviderCreator& creator,
                                                            const Services& services,
                                                            const JAddressList& addresses,
                                                            const PortList& ports);

    QDThreadMutex mutex_;                                            // guards everything below
    JAuthProviderPtr authProvider_;                                  // service 402; empty until set
    JInetConfig* config_ = nullptr;                                  // service 401; not owned
    JConnectionSpecStore* specStore_ = nullptr;                      // service 404; not owned
    std::map<int32_t, IConnectionSpecProviderCreatorPtr> creators_;  // by id, 100-107
    IConnectionSpecProviderPtr jediSingleton_;                       // shared, of 100; empty at first
    IConnectionSpecProviderPtr httpSingleton_;                       // shared, of 104
    IConnectionSpecProviderPtr httpsSingleton_;                      // shared, of 106
};

}  // namespace sockets::jinet
