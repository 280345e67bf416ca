/*
 * Routes each installed service, by its id, into the instance's typed slots, the configuration,
 * the creator map or the broker, and answers lookups and provider creation from those same places.
 * installService checks each service's class through the dynamic_pointer_cast helpers below. It
 * takes mutex_ on every route except installers, and wires the new service to those already
 * present. getService searches the named slots, the plain slots, the creator map and the broker,
 * then asks the configuration. Creation, proxy and store calls copy what they need under the lock
 * and call out after releasing it.
 */
#include "sockets/jinet/interface/JInetInstance.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/cda/IConnectionSpecProviderCreator.h"
#include "sockets/jinet/interface/IJInetAuxCreator.h"
#include "sockets/jinet/interface/IJInetConnectionProviderCreatorInit.h"
#include "sockets/jinet/interface/IJInetInstallableService.h"
#include "sockets/jinet/interface/JCredUiAdapter.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

namespace {

// The service as the class its id stands for; 2005 when it is not one.
template <class T>
QDResult serviceAs(const IJInetServicePtr& service, std::shared_ptr<T>& out) {
    // A failed cast leaves out empty, and QD_CHECK_PARAMETER then returns 2005. A service that
    // claims an id but has another class is refused, never reinterpreted.
    out = std::dynamic_pointer_cast<T>(service);
    QD_CHECK_PARAMETER(out != nullptr);
    return QDError::eNoError;
}

// The service as the class of an empty slot of the instance, in typed; 2009 when the slot is filled
// (the first service stays).
template <class T>
QDResult checkForSlot(const IJInetServicePtr& service, const std::shared_ptr<T>& slot,
                      std::shared_ptr<T>& typed) {
    // The class is checked before the slot, so a wrongly typed service gets 2005 even when the
    // slot is already filled.
    QD_RETURN_IF_ERROR(serviceAs(service, typed));
    // The slot is only read here. Callers that need more checks (the credentials pair, the monitor
    // host) can still refuse after this without having changed anything.
    if (slot != nullptr) {
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    return QDError::eNoError;
}

// The service kept in an empty slot of the instance, as checkForSlot allows.
template <class T>
QDResult keepInSlot(const IJInetServicePtr& service, std::shared_ptr<T>& slot) {
    std::shared_ptr<T> typed;
    QD_RETURN_IF_ERROR(checkForSlot(service, slot, typed));
    // The slot is assigned only after both checks pass, so a refused service leaves the earlier
    // one in place.
    slot = typed;
    return QDError::eNoError;
}

// A prompt adapter around ui for the provider's credentials store in out, when ui, the provider and
// its store are all there; empty otherwise. 2004 when it cannot be allocated.
QDResult makeCredUiAdapter(const ICredentialsUiServicePtr& ui, const JAuthProviderPtr& provider,
                           ICredentialsUIPtr& out) {
    // out is cleared first, so every early return, including the ones where no adapter is needed,
    // leaves it empty rather than stale.
    out.reset();
    // An adapter is only worth making when all three exist. If either the UI or the provider is
    // missing, the second one to arrive builds it later in keepCredentialsParties.
    if (ui == nullptr || provider == nullptr || provider->getCredentialsStore() == nullptr) {
        return QDError::eNoError;
    }
    // nothrow new turns an allocation failure into an empty out, which becomes 2004 below instead
    // of an exception.
    out.reset(new (std::nothrow) JCredUiAdapter(ui));
    if (out == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

bool isConnectionProviderCreatorId(uint32_t id) {
    // Closed range over the socket-provider creator ids, 108 to 115 per the header. It decides
    // both where installCreator stores a service and whether findProviderCreator looks at all.
    return id >= eServiceJediSocketProviderCreator && id <= eServiceWebSocketSocketProviderCreator;
}

bool isAuxCreatorId(uint32_t id) {
    // Closed range over the auxiliary creator ids, 116 to 119. It shares creators_ with the
    // provider range above, so the two ranges must not overlap.
    return id >= eServiceAuxCreatorFirst && id <= eServiceAuxCreatorConfigOnly;
}

}  // namespace

JInetInstance::~JInetInstance() {
    // The broker is shut down before the store, so that the store's own shutdown already sees a
    // broker that has let go of the configuration.
    broker_.shutdown();
    // Both the provider and its store can be absent. Either being null skips the store's shutdown
    // entirely.
    if (authProvider_ != nullptr && authProvider_->getCredentialsStore() != nullptr) {
        authProvider_->getCredentialsStore()->shutdown();
        // Connections may keep the provider longer than the configuration lives.
        authProvider_->getCredentialsStore()->setConfig(nullptr);
    }
    // After this, the remaining members are destroyed in reverse declaration order: creators_
    // first, broker_ last.
    authProvider_.reset();
}

QDResult JInetInstance::installService(const IJInetServicePtr& service) {
    // A null service is refused with 2002 before its id can be read.
    if (service == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNullPointer);
    }
    const uint32_t id = service->getServiceId();
    // Id 0 is handled before mutex_ is taken. The installer calls back into installService for
    // each of its services, and each of those calls takes the lock itself.
    if (id == eServiceInstaller) {
        // Without the lock: an installer may take long (certificates, stored credentials) and comes
        // back into this instance for each service it adds.
        std::shared_ptr<IJInetInstallableService> installer;
        // The cast comes first, so an id-0 service that is not an IJInetInstallableService gets
        // 2005 and install is never called.
        QD_RETURN_IF_ERROR(serviceAs(service, installer));
        const QDResult installed = installer->install(this);
        // A failing installer's result is wrapped as a returned error, which the tests see as
        // "Error returned" in its text. A success is passed on unchanged.
        return installed._isQDResultError() ? QD_ERROR_RETURNED(installed) : installed;
    }
    // Held until return on every route below, including the plain-slot and creator routes after
    // the switch.
    QDMutexLock lock(mutex_);
    switch (id) {
        case eServiceFakeSslConnectorFactory:
        case eServiceSslConnectorFactory:
        case eServiceProductConfig:
        case eServiceIoMonitorFactory:
        case eServicePersistentStorage:
        case eServiceLinkMonitor:
        case eServiceAddressResolver:
            // All seven configuration-held ids share one route. Without a configuration it returns
            // 2008, and the service is not kept anywhere for later.
            QD_RETURN_IF_ERROR(installIntoConfig(service));
            return QDError::eNoError;
        case eServiceCredentialsUi:
            QD_RETURN_IF_ERROR(installCredentialsUi(service));
            return QDError::eNoError;
        case eServiceConfig:
            QD_RETURN_IF_ERROR(installConfig(service));
            return QDError::eNoError;
        case eServiceAuthProvider:
            QD_RETURN_IF_ERROR(installAuthProvider(service));
            return QDError::eNoError;
        case eServiceConnSpecStore:
            QD_RETURN_IF_ERROR(installConnSpecStore(service));
            return QDError::eNoError;
        case eServiceConnSpecMonitorHost:
            // The monitor host needs no wiring when it arrives. installConnSpecMonitor reads it
            // from this slot later, so the host must come before the monitor.
            QD_RETURN_IF_ERROR(keepInSlot(service, connSpecMonitorHost_));
            return QDError::eNoError;
        case eServiceConnSpecMonitor:
            QD_RETURN_IF_ERROR(installConnSpecMonitor(service));
            return QDError::eNoError;
        default:
            break;
    }
    // Ids the switch did not claim first try the two plain slots. Those slots take any class,
    // because installIntoSlot does no cast.
    IJInetServicePtr* const slot = plainSlot(id);
    if (slot != nullptr) {
        QD_RETURN_IF_ERROR(installIntoSlot(service, *slot));
        return QDError::eNoError;
    }
    // Everything still left is either a creator or an unknown id. installCreator answers 2018 for
    // the unknown ones, for example 1, 250 or 409.
    QD_RETURN_IF_ERROR(installCreator(service));
    return QDError::eNoError;
}

IJInetServicePtr JInetInstance::getService(uint32_t id) {
    // The lock covers the configuration's getters too, because installIntoConfig sets them under
    // the same lock.
    QDMutexLock lock(mutex_);
    switch (id) {
        case eServiceCredentialsUi:
            return credentialsUi_;
        case eServiceConfig:
            return config_;
        case eServiceAuthProvider:
            return authProvider_;
        case eServiceConnSpecMonitor:
            return connSpecMonitor_;
        case eServiceConnSpecStore:
            return connSpecStore_;
        case eServiceConnSpecMonitorHost:
            return connSpecMonitorHost_;
        default:
            break;
    }
    // plainSlot returns the member's address. It is dereferenced here while the lock is still
    // held.
    if (IJInetServicePtr* const slot = plainSlot(id)) {
        return *slot;
    }
    const auto creator = creators_.find(id);
    if (creator != creators_.end()) {
        return creator->second;
    }
    // Spec-provider creators live only in the broker, never in creators_. They are found only
    // through the broker's own id test.
    if (JSpecProviderBroker::isCreatorId(id)) {
        return broker_.getCreator(static_cast<int32_t>(id));
    }
    // Past this point only configuration-held ids can match. Without a configuration, every
    // remaining id answers empty.
    if (config_ == nullptr) {
        return nullptr;
    }
    switch (id) {
        case eServiceProductConfig:
            return config_->getProductConfig();
        case eServiceIoMonitorFactory:
            return config_->getIoMonitorFactory();
        case eServicePersistentStorage:
            return config_->getPersistentStorage();
        case eServiceAddressResolver:
            return config_->getAddressResolver();
        case eServiceFakeSslConnectorFactory:
            return config_->getFakeSslConnectorFactory();
        case eServiceSslConnectorFactory:
            return config_->getSslConnectorFactory();
        case eServiceLinkMonitor:
            return config_->getLinkMonitor();
        default:
            return nullptr;
    }
}

template <class T>
QDResult JInetInstance::findProviderCreator(uint32_t id, std::shared_ptr<T>& out) {
    // Ids outside 108 to 115 are never looked up. An auxiliary id such as 116 therefore gets 2018
    // here even when it is installed.
    if (isConnectionProviderCreatorId(id)) {
        QDMutexLock lock(mutex_);
        const auto found = creators_.find(id);
        if (found != creators_.end()) {
            // A creator of another family under the right id casts to empty, and the caller sees
            // 2018 exactly as if nothing were installed.
            out = std::dynamic_pointer_cast<T>(found->second);
        }
    }
    // This relies on out arriving empty. Every caller passes a freshly declared pointer.
    if (out == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    return QDError::eNoError;
}

// The creators run outside the lock: their work is their own.

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddressList& addresses,
                                             const TAddressList& hostNames, const TPortList& ports,
                                             ISocketProviderPtr& out) {
    std::shared_ptr<ISocketProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    // The creator is held by its own shared reference, so it stays alive through this call even
    // when the instance is released concurrently.
    return creator->createSocketProvider(addresses, hostNames, ports, out);
}

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddress& address, const TAddress& hostName,
                                             const TPortList& ports, ISimpleSocketProviderPtr& out) {
    std::shared_ptr<ISimpleSocketProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    return creator->createSocketProvider(address, hostName, ports, out);
}

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddress& target, uint32_t port,
                                             const jscheduler::JSocketPtr& socket, bool forSsl,
                                             ISimpleSocketProviderPtr& out) {
    std::shared_ptr<IReuseSocketProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    return creator->createSocketProvider(target, port, socket, forSsl, out);
}

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddressList& addresses,
                                             const TAddressList& hostNames, const TPortList& ports,
                                             IHttpExchangeProviderPtr& out) {
    std::shared_ptr<IHttpExchangeProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    return creator->createHttpExchangeProvider(addresses, hostNames, ports, out);
}

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddressList& addresses,
                                             const TAddressList& hostNames, const TPortList& ports,
                                             IHttpsSocketProviderPtr& out) {
    std::shared_ptr<IHttpsSocketProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    return creator->createHttpsSocketProvider(addresses, hostNames, ports, out);
}

QDResult JInetInstance::createSocketProvider(uint32_t id, const TAddressList& addresses,
                                             const TAddressList& hostNames, const TPortList& ports,
                                             const QDString& host, const QDString& path,
                                             const QDString& subProtocol,
                                             const JInetInterface::THttpHeaderList& headers, bool messageMode,
                                             bool binaryFrames, IWebSocketSocketProviderPtr& out) {
    std::shared_ptr<IWebSocketSocketProviderCreator> creator;
    QD_RETURN_IF_ERROR(findProviderCreator(id, creator));
    return creator->createWebSocketSocketProvider(addresses, hostNames, ports, host, path, subProtocol,
                                                  headers, messageMode, binaryFrames, out);
}

QDResult JInetInstance::createAuxObject(uint32_t id, std::shared_ptr<void>& out) {
    // Cleared first so that every 2018 path hands back an empty object. The test presets out to a
    // live value to check this.
    out.reset();
    IJInetAuxCreatorPtr creator;
    // The lock's scope ends with this block, so it is already released before createObject runs.
    if (isAuxCreatorId(id)) {
        QDMutexLock lock(mutex_);
        const auto found = creators_.find(id);
        if (found != creators_.end()) {
            creator = std::dynamic_pointer_cast<IJInetAuxCreator>(found->second);
        }
    }
    // This covers three cases: an id outside 116 to 119, no creator installed under the id, and a
    // creator that is not an IJInetAuxCreator.
    if (creator == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    // Outside the lock: the creator's work is its own.
    out = creator->createObject();
    return QDError::eNoError;
}

IJInetParam* JInetInstance::getParams() {
    QDMutexLock lock(mutex_);
    // The raw pointer stays valid after unlocking only because the configuration, once installed,
    // is never replaced or released before the instance goes.
    return config_.get();
}

void JInetInstance::getRegistryInfo(QDString& path, uint32_t& scope) {
    QDMutexLock lock(mutex_);
    // Each field falls back on its own. An installed configuration with no product configuration
    // still gives whatever its getRegistryPath answers, which the tests show as empty.
    path = config_ != nullptr ? config_->getRegistryPath() : QDString();
    scope = config_ != nullptr ? config_->getStorageScope() : 0;
}

void JInetInstance::getReservedFlags(bool& first, bool& second) {
    first = false;
    second = false;
}

void JInetInstance::getCurrentProxies(bool masked, TCurrentProxyList& list) {
    // The list is cleared before any check, so a missing store leaves the caller an empty list
    // rather than stale entries.
    list.clear();
    QDMutexLock lock(mutex_);
    const JConnectionSpecStorePtr store = connSpecStore_;
    // Only the pointer copy needs the lock. The store's getCachedProxy calls then run without
    // holding mutex_.
    lock.unlock();
    if (store == nullptr) {
        return;
    }
    // This walks every protocol id from eProtocolHttp to eProtocolHttps inclusive. Protocols with
    // no cached proxy are skipped, so the list keeps protocol order with gaps closed.
    for (uint32_t protocol = eProtocolHttp; protocol <= eProtocolHttps; ++protocol) {
        JCurrentProxy current;
        current.protocol = protocol;
        if (!store->getCachedProxy(protocol, current.type, current.proxyIpv4, current.proxyPort)) {
            continue;
        }
        // Zero is left unmasked in both fields, so a masked list still shows an absent address or
        // port as 0.
        if (masked && current.proxyIpv4 != 0) {
            current.proxyIpv4 ^= JCurrentProxy::kAddressMask;
        }
        if (masked && current.proxyPort != 0) {
            current.proxyPort ^= JCurrentProxy::kPortMask;
        }
        list.push_back(current);
    }
}

QDResult JInetInstance::saveManualSpec(const ConnectionSpec& spec) {
    QDMutexLock lock(mutex_);
    // The same copy-then-unlock pattern as getCurrentProxies: writeManualSpec runs outside mutex_.
    const JConnectionSpecStorePtr store = connSpecStore_;
    lock.unlock();
    if (store == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(store->writeManualSpec(spec));
    return QDError::eNoError;
}

QDResult JInetInstance::installIntoConfig(const IJInetServicePtr& service) {
    // The caller already holds the lock, so config_ cannot be installed between this check and the
    // setter below.
    if (config_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    switch (service->getServiceId()) {
        // Each case casts to the setter's type first. A wrong class returns 2005 before the
        // configuration is touched, and a repeated id is answered by the configuration's own
        // setter, which the tests see as 2009.
        case eServiceProductConfig: {
            IJInetProductConfigPtr productConfig;
            QD_RETURN_IF_ERROR(serviceAs(service, productConfig));
            return config_->setProductConfig(productConfig);
        }
        case eServiceIoMonitorFactory: {
            ISocketIoMonitorFactoryPtr factory;
            QD_RETURN_IF_ERROR(serviceAs(service, factory));
            return config_->setIoMonitorFactory(factory);
        }
        case eServiceAddressResolver: {
            IAddressResolverPtr resolver;
            QD_RETURN_IF_ERROR(serviceAs(service, resolver));
            return config_->setAddressResolver(resolver);
        }
        case eServiceLinkMonitor: {
            JLinkConnectMonitorBasePtr monitor;
            QD_RETURN_IF_ERROR(serviceAs(service, monitor));
            return config_->setLinkMonitor(monitor);
        }
        case eServiceFakeSslConnectorFactory:
        case eServiceSslConnectorFactory: {
            ISslConnectorFactoryPtr factory;
            QD_RETURN_IF_ERROR(serviceAs(service, factory));
            // The two TLS ids share one cast and differ only in the setter: 122 is the real
            // factory, 121 the fake one.
            return service->getServiceId() == eServiceSslConnectorFactory
                       ? config_->setSslConnectorFactory(factory)
                       : config_->setFakeSslConnectorFactory(factory);
        }
        // Reached only for eServicePersistentStorage, the one id of the seven that has no case of
        // its own above.
        default: {
            IJInetPersistentStoragePtr storage;
            QD_RETURN_IF_ERROR(serviceAs(service, storage));
            return config_->setPersistentStorage(storage);
        }
    }
}

QDResult JInetInstance::installCredentialsUi(const IJInetServicePtr& service) {
    ICredentialsUiServicePtr ui;
    // checkForSlot only refuses; it does not fill the slot. keepCredentialsParties fills it,
    // together with the current provider, which may be empty.
    QD_RETURN_IF_ERROR(checkForSlot(service, credentialsUi_, ui));
    QD_RETURN_IF_ERROR(keepCredentialsParties(ui, authProvider_));
    return QDError::eNoError;
}

QDResult JInetInstance::installConfig(const IJInetServicePtr& service) {
    QD_RETURN_IF_ERROR(keepInSlot(service, config_));
    // The broker receives the raw pointer. It stays valid because config_ is never reset while the
    // instance lives.
    broker_.setConfig(config_.get());
    return QDError::eNoError;
}

QDResult JInetInstance::installAuthProvider(const IJInetServicePtr& service) {
    JAuthProviderPtr provider;
    // The mirror of installCredentialsUi: whichever of the UI and the provider arrives second is
    // the one that builds the adapter.
    QD_RETURN_IF_ERROR(checkForSlot(service, authProvider_, provider));
    QD_RETURN_IF_ERROR(keepCredentialsParties(credentialsUi_, provider));
    // This reads authProvider_ after keepCredentialsParties, so the broker never receives a
    // provider that was refused.
    broker_.setAuthProvider(authProvider_);
    return QDError::eNoError;
}

QDResult JInetInstance::installConnSpecStore(const IJInetServicePtr& service) {
    QD_RETURN_IF_ERROR(keepInSlot(service, connSpecStore_));
    // Same lifetime reasoning as installConfig: the store is never replaced, so the broker's raw
    // pointer stays valid.
    broker_.setSpecStore(connSpecStore_.get());
    return QDError::eNoError;
}

QDResult JInetInstance::installConnSpecMonitor(const IJInetServicePtr& service) {
    IJInetConnSpecMonitorPtr monitor;
    // The class and duplicate checks run before the host check. A wrong class therefore gets 2005
    // even when no host is installed.
    QD_RETURN_IF_ERROR(checkForSlot(service, connSpecMonitor_, monitor));
    // The monitor hears of the stored connection specs through its host.
    if (connSpecMonitorHost_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    // The slot is filled only once the host is known to exist. Without a host the monitor is
    // dropped and a later retry can still succeed.
    connSpecMonitor_ = monitor;
    connSpecMonitorHost_->setMonitor(monitor);
    return QDError::eNoError;
}

QDResult JInetInstance::keepCredentialsParties(const ICredentialsUiServicePtr& ui,
                                               const JAuthProviderPtr& provider) {
    ICredentialsUIPtr adapter;
    // The adapter is built before either slot is written. When allocation fails with 2004, neither
    // the UI nor the provider is kept.
    QD_RETURN_IF_ERROR(makeCredUiAdapter(ui, provider, adapter));
    // Both slots are reassigned, but one of them always receives the value it already held, so
    // only the new party actually changes.
    credentialsUi_ = ui;
    authProvider_ = provider;
    if (adapter != nullptr) {
        // Non-null adapter implies non-null provider and store, by makeCredUiAdapter's checks, so
        // this chain is not dereferencing anything empty.
        authProvider_->getCredentialsStore()->setCredentialsUI(adapter);
    }
    return QDError::eNoError;
}

QDResult JInetInstance::installIntoSlot(const IJInetServicePtr& service, IJInetServicePtr& slot) {
    // There is no class check here. A plain slot takes the first service of any class under its id
    // and refuses the next with 2009.
    if (slot != nullptr) {
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    slot = service;
    return QDError::eNoError;
}

QDResult JInetInstance::installCreator(const IJInetServicePtr& service) {
    const uint32_t id = service->getServiceId();
    if (isConnectionProviderCreatorId(id)) {
        std::shared_ptr<IJInetConnectionProviderCreatorInit> creator;
        QD_RETURN_IF_ERROR(serviceAs(service, creator));
        // The map entry is claimed before the creator is wired, so a duplicate id returns 2009
        // without touching the new creator.
        if (!creators_.emplace(id, service).second) {
            return QD_ERROR_OCCURRED(QDError::eExists);
        }
        // The creator receives the configuration and provider as they are now. It is not told
        // about a configuration or provider installed later, so either one installed afterwards
        // reaches it only through the broker.
        creator->setConfig(config_.get());
        creator->setAuthProvider(authProvider_);
        creator->setBroker(&broker_);
        return QDError::eNoError;
    }
    if (isAuxCreatorId(id)) {
        IJInetAuxCreatorPtr creator;
        QD_RETURN_IF_ERROR(serviceAs(service, creator));
        if (!creators_.emplace(id, service).second) {
            return QD_ERROR_OCCURRED(QDError::eExists);
        }
        creator->setConfig(config_.get());
        // Only the auxiliary ids up to eServiceAuxCreatorLastWithAuth receive the provider. The
        // tests show 116 to 118 receive it and 119 does not.
        if (id <= eServiceAuxCreatorLastWithAuth) {
            creator->setAuthProvider(authProvider_);
        }
        return QDError::eNoError;
    }
    // Ids in neither creator range and not claimed by the broker end here with 2018.
    if (!JSpecProviderBroker::isCreatorId(id)) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    IConnectionSpecProviderCreatorPtr creator;
    QD_RETURN_IF_ERROR(serviceAs(service, creator));
    // Duplicates are the broker's to refuse. The tests see its answer as 2009 for a second 107.
    QD_RETURN_IF_ERROR(broker_.registerCreator(static_cast<int32_t>(id), creator));
    return QDError::eNoError;
}

// Only 400 and 403 map to a slot. The returned pointer aliases a member and must be used under
// mutex_.
IJInetServicePtr* JInetInstance::plainSlot(uint32_t id) {
    switch (id) {
        case eServicePlainSlotA:
            return &plainSlotA_;
        case eServicePlainSlotB:
            return &plainSlotB_;
        default:
            return nullptr;
    }
}

}  // namespace sockets::jinet
