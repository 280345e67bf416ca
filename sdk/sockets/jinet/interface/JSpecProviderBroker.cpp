/*
 * Keeps the connection-spec provider creators by id and hands out providers set up with the
 * broker's configuration, store and authentication provider. Simple lookups fetch the creator and
 * a snapshot of those services, each under the lock, then set up a new provider outside it.
 * Detecting lookups run getProvider under the lock, where a persisted rescan may first stop the
 * singletons. Inside it, the forced settings give a private provider and a matching port set
 * reuses the protocol's singleton. Otherwise, getProvider returns nothing and the lookup falls
 * back to the protocol's direct creator.
 */
#include "sockets/jinet/interface/JSpecProviderBroker.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {
namespace {

// Names of the values read from the configuration's persistent connection-info entry.
constexpr char kForceRescanValue[] = "ForceRescan";
constexpr char kForceVerifyValue[] = "ForceVerify";

}  // namespace

// Inclusive range between the first and last spec creator service ids.
bool JSpecProviderBroker::isCreatorId(int64_t id) {
    return id >= eServiceJediSpecProviderCreator && id <= eServiceHttpsDirectSpecProviderCreator;
}

// The id is checked before the creator, so an out-of-range id answers eNotImplemented even for an
// empty creator. emplace leaves an existing entry in place, so the first creator registered under
// an id stays.
QDResult JSpecProviderBroker::registerCreator(int32_t id, const IConnectionSpecProviderCreatorPtr& creator) {
    if (!isCreatorId(id)) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    QD_CHECK_PARAMETER(creator != nullptr);
    QDMutexLock lock(mutex_);
    if (!creators_.emplace(id, creator).second) {
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    return QDError::eNoError;
}

// Returns a copy of the pointer taken under the lock. The caller can use the creator after the
// lock is released.
IConnectionSpecProviderCreatorPtr JSpecProviderBroker::getCreator(int32_t id) {
    QDMutexLock lock(mutex_);
    const auto found = creators_.find(id);
    return found == creators_.end() ? nullptr : found->second;
}

void JSpecProviderBroker::setConfig(JInetConfig* config) {
    QDMutexLock lock(mutex_);
    config_ = config;
}

void JSpecProviderBroker::setSpecStore(JConnectionSpecStore* store) {
    QDMutexLock lock(mutex_);
    specStore_ = store;
}

void JSpecProviderBroker::setAuthProvider(const JAuthProviderPtr& provider) {
    QDMutexLock lock(mutex_);
    authProvider_ = provider;
}

// The singletons are stopped while the lock is held, before the pointers are cleared. The
// authentication provider is kept.
void JSpecProviderBroker::shutdown() {
    QDMutexLock lock(mutex_);
    resetSingletons();
    config_ = nullptr;
    specStore_ = nullptr;
}

// A snapshot taken under the lock, so setUpProvider can run without holding it.
JSpecProviderBroker::Services JSpecProviderBroker::getServices() {
    QDMutexLock lock(mutex_);
    return Services{config_, specStore_, authProvider_};
}

// Static and lock-free. The ports go both to createProvider and to setPorts, and the addresses are
// added last. The tests' step lists follow this order. An empty provider from the creator is
// returned as is.
IConnectionSpecProviderPtr JSpecProviderBroker::setUpProvider(IConnectionSpecProviderCreator& creator,
                                                              const Services& services,
                                                              const JAddressList& addresses,
                                                              const PortList& ports) {
    const IConnectionSpecProviderPtr provider = creator.createProvider(ports);
    if (provider != nullptr) {
        provider->setConfig(services.config);
        provider->setSpecStore(services.specStore);
        provider->setAuthProvider(services.authProvider);
        provider->setPorts(ports);
        provider->addTargetAddresses(addresses);
    }
    return provider;
}

// Starts only once every set-up step has been applied.
IConnectionSpecProviderPtr JSpecProviderBroker::createStartedProvider(IConnectionSpecProviderCreator& creator,
                                                                      const Services& services,
                                                                      const JAddressList& addresses,
                                                                      const PortList& ports) {
    const IConnectionSpecProviderPtr provider = setUpProvider(creator, services, addresses, ports);
    if (provider != nullptr) {
        provider->start();
    }
    return provider;
}

// out is emptied first so every failure leaves it empty. The creator and the services are fetched
// under two separate lock acquisitions, and the provider is set up with the lock released.
QDResult JSpecProviderBroker::getSimpleProvider(int32_t id, const JAddressList& addresses,
                                                const PortList& ports, IConnectionSpecProviderPtr& out) {
    out.reset();
    const IConnectionSpecProviderCreatorPtr creator = getCreator(id);
    if (creator == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    out = setUpProvider(*creator, getServices(), addresses, ports);
    if (out == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    return QDError::eNoError;
}

// getProvider returns nothing on a port mismatch or when the creator makes no provider. The
// fallback then runs outside the lock, and getSimpleProvider leaves shared false.
QDResult JSpecProviderBroker::getDetectingProvider(const char* function, int32_t id, int32_t directId,
                                                   const JAddressList& addresses, const PortList& ports,
                                                   IConnectionSpecProviderPtr& singleton,
                                                   IConnectionSpecProviderPtr& out, bool& shared) {
    out.reset();
    shared = false;
    const IConnectionSpecProviderCreatorPtr creator = getCreator(id);
    if (creator == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    out = getProvider(function, *creator, addresses, ports, singleton, shared);
    if (out != nullptr) {
        return QDError::eNoError;
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "%s: Port mismatch - returning direct connection spec provider", function);
    return getSimpleProvider(directId, addresses, ports, out);
}

// Runs entirely under the broker lock. The pending-rescan check runs first so a stale singleton is
// dropped before matching. Forced lookups build a private provider and leave the singleton and
// shared untouched. A matching singleton gets the caller's addresses but is not restarted. A new
// singleton is kept even if empty, so the next lookup tries to create it again.
IConnectionSpecProviderPtr JSpecProviderBroker::getProvider(
    const char* function, IConnectionSpecProviderCreator& creator, const JAddressList& addresses,
    const PortList& ports, IConnectionSpecProviderPtr& singleton, bool& shared) {
    shared = false;
    QDMutexLock lock(mutex_);
    _checkForCleanup();
    const Services services{config_, specStore_, authProvider_};
    // Any nonzero value of the parameter forces a private provider per lookup.
    const bool forceMultiple = config_ != nullptr && config_->getParameter(IJInetParam::eForceMultProv) != 0;
    if (forceMultiple || checkForceVerify()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s: Creating new connection spec provider",
                      function);
        return createStartedProvider(creator, services, addresses, ports);
    }
    if (singleton != nullptr) {
        // A different port set returns nothing, leaving the singleton as it is for its own
        // callers.
        if (!isSamePortSet(singleton->getPorts(), ports)) {
            return nullptr;
        }
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "%s: Matched the singleton connection spec provider", function);
        singleton->addTargetAddresses(addresses);
        shared = true;
        return singleton;
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s: Creating the singleton connection spec provider",
                  function);
    singleton = createStartedProvider(creator, services, addresses, ports);
    shared = singleton != nullptr;
    return singleton;
}

// Does nothing without a configuration or an entry. Only a successfully read nonzero value resets
// the singletons, but the value is deleted whenever it exists, even when it holds 0. So one write
// triggers at most one reset.
void JSpecProviderBroker::_checkForCleanup() {
    const std::shared_ptr<QDClearEntry> entry =
        config_ != nullptr ? config_->getPersistentContext().openConnectionInfoEntry() : nullptr;
    if (entry == nullptr) {
        return;
    }
    uint32_t rescan = 0;
    if (!entry->getUInt32(kForceRescanValue, &rescan, 0)._isQDResultError() && rescan != 0) {
        QDLogger::log(
            QDLogLevel::eInfo, nullptr, nullptr,
            "JSpecProviderBroker::_checkForCleanup: Resetting the singleton connection spec provider");
        resetSingletons();
    }
    // A delete is a synced file transaction: only when there is a value to delete.
    if (entry->valueExists(kForceRescanValue).getCode() == QDStatus::eYes) {
        static_cast<void>(entry->deleteValue(kForceRescanValue));
    }
}

// Reopens the entry on every call and never deletes the value, so lookups stay forced for as long
// as it is set.
bool JSpecProviderBroker::checkForceVerify() {
    const std::shared_ptr<QDClearEntry> entry =
        config_ != nullptr ? config_->getPersistentContext().openConnectionInfoEntry() : nullptr;
    uint32_t verify = 0;
    return entry != nullptr && !entry->getUInt32(kForceVerifyValue, &verify, 0)._isQDResultError() &&
           verify != 0;
}

// Stops each singleton before dropping it and skips empty slots. A later shutdown therefore does
// not stop an already reset provider again.
void JSpecProviderBroker::resetSingletons() {
    for (IConnectionSpecProviderPtr* slot : {&jediSingleton_, &httpSingleton_, &httpsSingleton_}) {
        if (*slot != nullptr) {
            (*slot)->stop();
            slot->reset();
        }
    }
}

// __PRETTY_FUNCTION__ prefixes this lookup's log messages. The JEDI singleton falls back to the
// JEDI direct creator.
QDResult JSpecProviderBroker::getJediProvider(const JAddressList& addresses, const PortList& ports,
                                              IConnectionSpecProviderPtr& out, bool& shared) {
    return getDetectingProvider(__PRETTY_FUNCTION__, eServiceJediSpecProviderCreator,
                                eServiceJediDirectSpecProviderCreator, addresses, ports, jediSingleton_, out,
                                shared);
}

QDResult JSpecProviderBroker::getHttpProvider(const JAddressList& addresses, const PortList& ports,
                                              IConnectionSpecProviderPtr& out, bool& shared) {
    return getDetectingProvider(__PRETTY_FUNCTION__, eServiceHttpSpecProviderCreator,
                                eServiceHttpDirectSpecProviderCreator, addresses, ports, httpSingleton_, out,
                                shared);
}

QDResult JSpecProviderBroker::getHttpsProvider(const JAddressList& addresses, const PortList& ports,
                                               IConnectionSpecProviderPtr& out, bool& shared) {
    return getDetectingProvider(__PRETTY_FUNCTION__, eServiceHttpsSpecProviderCreator,
                                eServiceHttpsDirectSpecProviderCreator, addresses, ports, httpsSingleton_,
                                out, shared);
}

// shared is cleared here because getSimpleProvider does not touch it.
QDResult JSpecProviderBroker::getUdpProvider(const JAddressList& addresses, const PortList& ports,
                                             IConnectionSpecProviderPtr& out, bool& shared) {
    shared = false;
    return getSimpleProvider(eServiceUdpSpecProviderCreator, addresses, ports, out);
}

// The one address is wrapped into a single-element list.
QDResult JSpecProviderBroker::getJediCachedProvider(const JAddressPtr& address, const PortList& ports,
                                                    IConnectionSpecProviderPtr& out) {
    return getSimpleProvider(eServiceJediCachedSpecProviderCreator, {address}, ports, out);
}

QDResult JSpecProviderBroker::getJediDirectProvider(const JAddressList& addresses, const PortList& ports,
                                                    IConnectionSpecProviderPtr& out) {
    return getSimpleProvider(eServiceJediDirectSpecProviderCreator, addresses, ports, out);
}

QDResult JSpecProviderBroker::getHttpDirectProvider(const JAddressList& addresses, const PortList& ports,
                                                    IConnectionSpecProviderPtr& out) {
    return getSimpleProvider(eServiceHttpDirectSpecProviderCreator, addresses, ports, out);
}

QDResult JSpecProviderBroker::getHttpsDirectProvider(const JAddressList& addresses, const PortList& ports,
                                                     IConnectionSpecProviderPtr& out) {
    return getSimpleProvider(eServiceHttpsDirectSpecProviderCreator, addresses, ports, out);
}

}  // namespace sockets::jinet
