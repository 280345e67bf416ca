// The network configuration of one instance (service 401): the eight network parameters, the
// services every connection needs (the product configuration, the persistent storage, the I/O
// monitor factory, the address resolver, the TLS connector factories, the link monitor), what is made from
// them (socket creators, HTTP policies, the persisted layout), the proxy-discovery creator lists and the
// connect semaphore shared by every connection of the instance. Kept by the instance; the other
// services point at it, and it must outlive them. It takes no lock of its own: its service slots
// are filled through the instance, under the instance's lock; the lists and the semaphore are
// fixed at construction; the parameters are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpPolicy.h"
#include "sockets/jinet/address/IAddressResolver.h"
#include "sockets/jinet/connect/JReuseSocketCreator.h"
#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/connect/JUdpSocketCreator.h"
#include "sockets/jinet/interface/IJInetParam.h"
#include "sockets/jinet/interface/IJInetPersistentStorage.h"
#include "sockets/jinet/interface/IJInetProductConfig.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/ISocketIoMonitorFactory.h"
#include "sockets/jinet/interface/ISslConnectorFactory.h"
#include "sockets/jinet/interface/JInetPersistentContext.h"
#include "sockets/jinet/interface/JLinkConnectMonitorBase.h"
#include "sockets/jinet/sniff/IProxySnifferCreator.h"
#include "sockets/jinet/sniff/IScriptProcessorCreator.h"
#include "sockets/jinet/utility/JAsyncSemaphore.h"

namespace sockets::jinet {

class JInetConfig : public IJInetService, public IJInetParam {
public:
    // The connect semaphore's permits: at most this many multi-address connects run at once.
    static constexpr uint32_t kConnectPermits = 2;

    // Every parameter at its default, every service slot empty, the default sniffer creators made
    // (_initSniffers), the connect semaphore made; logs "<operation>-IOSPROXY; Creating JInetConfig
    // object." (information) first.
    JInetConfig();

    uint32_t getServiceId() const override;

    QDResult setParameter(uint32_t index, const char* value) override;
    QDResult setParameter(uint32_t index, int32_t value) override;
    int64_t getParameter(uint32_t index) const override;
    const char* const* getParameterNames() const override;

    // Each fills its service slot: 2009 when it is filled already (the first service stays).
    // The persistent storage and the product configuration become the persistent context's too.
    QDResult setIoMonitorFactory(const ISocketIoMonitorFactoryPtr& factory);
    QDResult setPersistentStorage(const IJInetPersistentStoragePtr& storage);
    QDResult setProductConfig(const IJInetProductConfigPtr& productConfig);
    QDResult setAddressResolver(const IAddressResolverPtr& resolver);
    QDResult setFakeSslConnectorFactory(const ISslConnectorFactoryPtr& factory);
    QDResult setSslConnectorFactory(const ISslConnectorFactoryPtr& factory);
    // The link monitor is bound to this configuration (it reads its setting) before it is kept.
    QDResult setLinkMonitor(const JLinkConnectMonitorBasePtr& monitor);
    // Each slot's service; empty while none is installed.
    const ISocketIoMonitorFactoryPtr& getIoMonitorFactory() const { return ioMonitorFactory_; }
    const IJInetPersistentStoragePtr& getPersistentStorage() const { return persistentStorage_; }
    const IJInetProductConfigPtr& getProductConfig() const { return productConfig_; }
    // The resolver every target address is made with.
    const IAddressResolverPtr& getAddressResolver() const { return addressResolver_; }
    // The TLS connector factories the plan builder makes its TLS stages with.
    bool hasFakeSslConnectorFactory() const { return fakeSslConnectorFactory_ != nullptr; }
    const ISslConnectorFactoryPtr& getFakeSslConnectorFactory() const { return fakeSslConnectorFactory_; }
    bool hasSslConnectorFactory() const { return sslConnectorFactory_ != nullptr; }
    const ISslConnectorFactoryPtr& getSslConnectorFactory() const { return sslConnectorFactory_; }
    // The link monitor; none on a system without a platform part for it.
    bool hasLinkMonitor() const { return linkMonitor_ != nullptr; }
    const JLinkConnectMonitorBasePtr& getLinkMonitor() const { return linkMonitor_; }

    // The socket creators of the connection layer, each given the I/O monitor factory (possibly
    // none); empty when they cannot be allocated. A TCP creator, with reuse-port as asked.
    std::shared_ptr<JTcpSocketCreator> createTcpSocketCreator(bool reusePort) const;
    std::shared_ptr<JUdpSocketCreator> createUdpSocketCreator() const;
    // Its sockets are bound to existing's local address and port.
    std::shared_ptr<JReuseSocketCreator> createReuseSocketCreator(
        const jscheduler::JSocketPtr& existing) const;
    // A JHttp10Policy while customParam_UseHTTP10 is set, else a JHttp11Policy for host that sets
    // no Connection, Proxy-Connection, Accept or User-Agent value; empty when it cannot be allocated.
    jhttp::IHttpPolicyPtr createHttpPolicy(const char* host) const;
    // The service's domain, beginning with ".", appended by the HTTP proxy stages to dashed IPv4
    // texts; the one the TLS link accepts for connections without a host name.
    const char* getServiceDomainSuffix() const;
    // The product configuration's values; without a
    // product configuration false, empty texts and scope 0.
    bool getProductSwitchA() const;
    // TLS on ports other than 443.
    bool getProductSwitchB() const;
    QDString getWebAddress() const;
    QDString getRegistryPath() const;
    TEntry getStorageScope() const;
    // Whether the clear entry "<registry path>/ConnectionInfo" holds a non-empty text "ForceDNS",
    // passed back in value; false, value empty, when it cannot be read.
    bool isForceDns(QDString& value) const;

    // The proxy-discovery creators. The snapshot sniffer creators (logs "<operation>-IOSPROXY;
    // Getting the sniffer creators.", information); the sniffer creators of a discovery run; the
    // script-processor creators, in the order their processors are added.
    const TProxySnifferCreatorList& getSnapshotSnifferCreators() const;
    const TProxySnifferCreatorListPtr& getSnifferCreators() const { return snifferCreators_; }
    const TScriptProcessorCreatorList& getScriptProcessorCreators() const { return scriptProcessorCreators_; }
    // The semaphore the staggered connect coordinators take a permit of; made with the configuration.
    const JAsyncSemaphorePtr& getConnectSemaphore() const { return connectSemaphore_; }
    // The persisted layout over the installed storage and product configuration.
    const JInetPersistentContext& getPersistentContext() const { return persistentContext_; }

private:
    // The default sniffer creators, shared by both lists: Safari, Firefox and Registry in the
    // snapshot list; Safari, Safari script, Firefox, Firefox script and Registry in the other. Logs
    // "<operation>-IOSPROXY; Creating Safari Sniffers." and "... Pushing onto sniffer list."
    // (information).
    void _initSniffers();

    std::array<std::atomic<int64_t>, eParamCount> parameters_;   // by EJInetParam index
    ISocketIoMonitorFactoryPtr ioMonitorFactory_;                // service 301; may stay empty
    IJInetPersistentStoragePtr persistentStorage_;               // service 406
    IJInetProductConfigPtr productConfig_;                       // service 202
    JInetPersistentContext persistentContext_;                   // over the two services above
    IAddressResolverPtr addressResolver_;                        // service 408
    ISslConnectorFactoryPtr fakeSslConnectorFactory_;            // service 121
    ISslConnectorFactoryPtr sslConnectorFactory_;                // service 122
    JLinkConnectMonitorBasePtr linkMonitor_;                     // service 407
    const TProxySnifferCreatorListPtr snapshotSnifferCreators_;  // never empty; fixed at construction
    const TProxySnifferCreatorListPtr snifferCreators_;          // never empty; fixed at construction
    TScriptProcessorCreatorList scriptProcessorCreators_;        // filled by the constructor only
    const JAsyncSemaphorePtr connectSemaphore_;                  // never empty
};

using JInetConfigPtr = std::shared_ptr<JInetConfig>;

}  // namespace sockets::jinet
