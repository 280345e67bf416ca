// A network instance: the registry through which the services of the network service find each
// other. It keeps the credentials UI (300), the connection-spec monitor (302), the plain slots
// (400, 403), the configuration (401), the authentication provider (402), the connection-spec
// store (404) and its monitor host (405) itself; the socket-provider and auxiliary creators
// (108-119) in its creator map; the connection-spec provider creators (100-107) in its broker; and passes the
// services the configuration holds (121, 122, 202, 301, 406, 407, 408) on to it. Installers (id 0) run
// at once. Services only enter and stay until the instance goes. One lock guards the slots, the
// creator map and the configuration's slots, since the connection-spec monitor is installed while
// connections run; lookups hand out shared references. Owned by the session container and by
// whoever asked it for the instance; any thread may use it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/interface/ICredentialsUiService.h"
#include "sockets/jinet/interface/IHttpExchangeProviderCreator.h"
#include "sockets/jinet/interface/IHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/IJInetConnSpecMonitor.h"
#include "sockets/jinet/interface/IJInetParam.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/IReuseSocketProviderCreator.h"
#include "sockets/jinet/interface/ISimpleSocketProviderCreator.h"
#include "sockets/jinet/interface/ISocketProviderCreator.h"
#include "sockets/jinet/interface/IWebSocketSocketProviderCreator.h"
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JCurrentProxy.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JSpecProviderBroker.h"

namespace sockets::jinet {

class JInetInstance : public IJInetServiceHost {
public:
    JInetInstance() = default;
    // The broker is shut down first, then the provider's credentials store (which forgets the
    // configuration), then every service is released; the broker goes last.
    ~JInetInstance() override;
    JInetInstance(const JInetInstance&) = delete;
    JInetInstance& operator=(const JInetInstance&) = delete;

    // Beyond the host's results: 2008 when a service it needs is not installed (the configuration
    // for the configuration's services, the monitor host for the monitor), 2005 for a service whose
    // class does not belong to its id, an installer's own result for id 0. On success the service
    // is wired to those it works with: the credentials UI and the provider's store through a
    // JCredUiAdapter (once both are there); the configuration, the provider and the connection-spec
    // store to the broker; the connection-spec monitor to the monitor host; the configuration, the
    // provider and the broker to every creator, as installed at that moment.
    QDResult installService(const IJInetServicePtr& service) override;
    // The slot's service, the creator map's, or the broker's creator (100-107); the configuration's
    // services are asked of it. Empty when none is installed.
    IJInetServicePtr getService(uint32_t id) override;

    // A provider from the socket-provider creator id (108-115) of the family the arguments name,
    // with the arguments unchanged: 2018 when no such creator is installed, else its result.
    QDResult createSocketProvider(uint32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, ISocketProviderPtr& out);
    QDResult createSocketProvider(uint32_t id, const TAddress& address, const TAddress& hostName,
                                  const TPortList& ports, ISimpleSocketProviderPtr& out);
    QDResult createSocketProvider(uint32_t id, const TAddress& target, uint32_t port,
                                  const jscheduler::JSocketPtr& socket, bool forSsl,
                                  ISimpleSocketProviderPtr& out);
    QDResult createSocketProvider(uint32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, IHttpExchangeProviderPtr& out);
    QDResult createSocketProvider(uint32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, IHttpsSocketProviderPtr& out);
    QDResult createSocketProvider(uint32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, const QDString& host, const QDString& path,
                                  const QDString& subProtocol, const JInetInterface::THttpHeaderList& headers,
                                  bool messageMode, bool binaryFrames, IWebSocketSocketProviderPtr& out);

    // A new object from the auxiliary creator id (116-119) in out: 2018 when no such creator is
    // installed (or id names none), else 2000 with what the creator made.
    QDResult createAuxObject(uint32_t id, std::shared_ptr<void>& out);
    // The configuration's parameters; null without a configuration. Lives as long as the instance.
    IJInetParam* getParams();
    // The product configuration's registry path and storage scope; empty and 0 without one.
    void getRegistryInfo(QDString& path, uint32_t& scope);
    // Both false: no reserved flag is set in this system.
    void getReservedFlags(bool& first, bool& second);
    // Replaces list by the current proxy of each protocol 0-3 the connection-spec store holds a connection
    // spec for, in protocol order, masked as asked; empty without a store.
    void getCurrentProxies(bool masked, TCurrentProxyList& list);
    // The store's answer to saving connection spec as its protocol's manual entry; 2008 without a store.
    QDResult saveManualSpec(const ConnectionSpec& spec);

private:
    // The socket-provider creator id as family T: 2018 when none of that family is installed.
    template <class T>
    QDResult findProviderCreator(uint32_t id, std::shared_ptr<T>& out);

    // Each runs under the lock, for a service of its kind of id.
    QDResult installIntoConfig(const IJInetServicePtr& service);
    QDResult installCredentialsUi(const IJInetServicePtr& service);
    QDResult installConfig(const IJInetServicePtr& service);
    QDResult installAuthProvider(const IJInetServicePtr& service);
    QDResult installConnSpecStore(const IJInetServicePtr& service);
    QDResult installConnSpecMonitor(const IJInetServicePtr& service);
    QDResult installIntoSlot(const IJInetServicePtr& service, IJInetServicePtr& slot);
    // Keeps the credentials UI and the provider, one of them new, and gives the provider's store a
    // JCredUiAdapter around the UI when both are there; nothing kept when the adapter cannot be made.
    QDResult keepCredentialsParties(const ICredentialsUiServicePtr& ui, const JAuthProviderPtr& provider);
    // 108-119 into the creator map, 100-107 into the broker; 2018 for any other id.
    QDResult installCreator(const IJInetServicePtr& service);
    // The slot of 400 or 403; null for any other id.
    IJInetServicePtr* plainSlot(uint32_t id);

    JSpecProviderBroker broker_;                     // first, so that it goes last
    QDThreadMutex mutex_;                            // guards every slot below and the configuration's slots
    JInetConfigPtr config_;                          // 401; empty until installed
    JAuthProviderPtr authProvider_;                  // 402; empty until installed
    ICredentialsUiServicePtr credentialsUi_;         // 300; empty until installed
    IJInetConnSpecMonitorPtr connSpecMonitor_;       // 302; empty until installed
    IJInetServicePtr plainSlotA_;                    // 400; empty until installed
    IJInetServicePtr plainSlotB_;                    // 403; empty until installed
    JConnectionSpecStorePtr connSpecStore_;          // 404; empty until installed
    JConnSpecMonitorHostPtr connSpecMonitorHost_;    // 405; empty until installed
    std::map<uint32_t, IJInetServicePtr> creators_;  // 108-119 by id; last, so that they go first
};

using JInetInstancePtr = std::shared_ptr<JInetInstance>;

}  // namespace sockets::jinet
