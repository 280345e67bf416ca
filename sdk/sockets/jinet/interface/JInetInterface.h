// The entry points of the network service: the only way the rest of the library reaches it. They
// keep the process-wide container of network instances (created by the first initialize, released
// by the shutdown that brings the user count back to 0) and forward to an instance by its id or
// make the service objects callers install. Any thread may call them. Calls before initialize,
// after the last shutdown or naming an instance that does not exist do nothing and answer empty,
// null or 2008.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/IHttpExchangeProvider.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jinet/connect/ISimpleSocketProvider.h"
#include "sockets/jinet/connect/ISocketProvider.h"
#include "sockets/jinet/connect/IWebSocketSocketProvider.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetParam.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JCurrentProxy.h"
#include "sockets/jinet/interface/JInetAddressTexts.h"
#include "sockets/jinet/interface/JSimpleServiceInstaller.h"

namespace sockets::jinet {

namespace JInetInterface {

// Under the entry lock: creates the container when there is none and counts one more user.
void initialize();
// Under the entry lock: counts one user less; the last one releases the container with every
// instance only it still holds.
void shutdown();

// Installs service into the instance id (created when missing for an id of 0 or above; only found
// for a negative id); an installer installs its whole set. The result is not passed back.
void createInstance(int32_t id, const IJInetServicePtr& service);
// A new instance under the container's next id (-1, -2, ...), which goes into id.
void createInstanceWithNewId(int32_t& id);
// The instance id; empty when there is none.
std::shared_ptr<IJInetServiceHost> getInstance(int32_t id);
// Lets the container forget the instance id; it goes with the last reference to it.
void destroyInstance(int32_t id);
// The instance's answer to installing service.
QDResult installService(int32_t id, const IJInetServicePtr& service);
// The instance's service serviceId; empty when none.
IJInetServicePtr getService(int32_t id, uint32_t serviceId);
// The parameters of the instance's configuration; null without one. Lives as long as the instance.
IJInetParam* getParams(int32_t id);
// The product configuration's registry path and storage scope; empty and 0 without one.
void getRegistryInfo(int32_t id, QDString& path, uint32_t& scope);
// Both false.
void getReservedFlags(int32_t id, bool& first, bool& second);
// Replaces list by the current proxy of each protocol the instance's connection-spec store holds a
// connection spec for (HTTP, JEDI, UDP, HTTPS in that order); with masked set a non-zero address and port
// are XORed with the masks of JCurrentProxy. Empty without a store.
void getCurrentProxies(int32_t id, bool masked, TCurrentProxyList& list);
// The instance's connection-spec store keeps connection spec as the manual entry of its protocol: 2005 for a
// protocol above 3, 2017 for a proxy host with user information ("@"), 2008 without a store, else the
// store's result.
QDResult saveManualSpec(int32_t id, const ConnectionSpec& spec);
// A new object from the instance's auxiliary creator of the number: 2018 without that creator.
QDResult createAuxObject116(int32_t id, std::shared_ptr<void>& out);
QDResult createAuxObject117(int32_t id, std::shared_ptr<void>& out);
QDResult createAuxObject118(int32_t id, std::shared_ptr<void>& out);
QDResult createAuxObject119(int32_t id, std::shared_ptr<void>& out);

// A socket provider from the instance's creator service of the kind (JEDI 108, UDP 109, probe
// 110, fast failover 111, reuse 112, HTTP exchange 113, HTTPS 114, WebSocket 115), given the
// arguments unchanged: 2018 without that creator, 2008 without the instance, else the creator's
// result.
QDResult createJediSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, ISocketProviderPtr& out);
QDResult createUdpSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                 const TPortList& ports, ISocketProviderPtr& out);
QDResult createProbeSocketProvider(int32_t id, const TAddress& address, const TAddress& hostName,
                                   const TPortList& ports, ISimpleSocketProviderPtr& out);
QDResult createFfoSocketProvider(int32_t id, const TAddress& address, const TAddress& hostName,
                                 const TPortList& ports, ISimpleSocketProviderPtr& out);
QDResult createReuseSocketProvider(int32_t id, const TAddress& target, uint32_t port,
                                   const jscheduler::JSocketPtr& socket, bool forSsl,
                                   ISimpleSocketProviderPtr& out);
QDResult createHttpExchangeProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                    const TPortList& ports, IHttpExchangeProviderPtr& out);
QDResult createHttpsSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                   const TPortList& ports, IHttpsSocketProviderPtr& out);
QDResult createWebSocketSocketProvider(int32_t id, const TAddressList& addresses,
                                       const TAddressList& hostNames, const TPortList& ports,
                                       const QDString& host, const QDString& path,
                                       const QDString& subProtocol, const THttpHeaderList& headers,
                                       bool messageMode, bool binaryFrames, IWebSocketSocketProviderPtr& out);

// The default installer set: the configuration installer, the persistent storage, the test
// product's configuration (replaced by the embedding product's through addService), the
// connection-spec store installer, the authentication provider installer, the connection-spec
// monitor installer and the address resolver installer, in that order.
JSimpleServiceInstallerPtr createDefaultInstaller();
// The protocol installers, new each call; empty when one cannot be allocated. flag prefers the
// imitation TLS connector for the JEDI protocol objects; the explicit installers hand out a copy
// of spec (empty for a null spec).
IJInetServicePtr createJediInstaller(bool flag);
IJInetServicePtr createJediInstallerExplicitSpec(const ConnectionSpecPtr& spec, bool flag);
IJInetServicePtr createHttpsInstaller();
IJInetServicePtr createHttpsInstallerExplicitSpec(const ConnectionSpecPtr& spec);
IJInetServicePtr createUdpInstaller();
IJInetServicePtr createUdpInstallerDirect();
IJInetServicePtr createReuseInstaller();
// A new TLS connector factory installer; empty when it cannot be allocated.
IJInetServicePtr createSslInstaller();
// A new connection-spec monitor host (service 405), listening to no store; empty when it cannot
// be allocated.
IJInetServicePtr createConnSpecMonitorHost();
// A new imitation-TLS connector factory (service 121); empty when it cannot be allocated.
IJInetServicePtr createFakeSslConnectorFactory();
// Always empty.
IJInetServicePtr createNullService();

// The items joined with ","; empty for an empty list.
QDString joinStrings(const TAddressList& items);
// The ports in decimal joined with ",".
QDString joinPorts(const TPortList& ports);
// Replaces list by the tokens of text, separated by any of " ,;"; runs of separators give no empty
// tokens.
void splitAddresses(const QDString& text, TAddressList& list);
// Replaces list by the ports of text, tokens as above, each read like strtol ("12ab" gives 12). At
// the first token that is no port of 1-65535 reading stops, the ports before it staying, and the
// failure (2017) is logged at debug level.
void splitPorts(const QDString& text, TPortList& list);

// The connection-discovery statistics line, also logged.
QDString getCdaStats();

}  // namespace JInetInterface

}  // namespace sockets::jinet
