#include "sockets/jinet/interface/JSpecProviderBroker.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

bool JSpecProviderBroker::isCreatorId(int64_t id) {
    return id >= eServiceJediSpecProviderCreator && id <= eServiceHttpsDirectSpecProviderCreator;
}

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

void JSpecProviderBroker::shutdown() {
    QDMutexLock lock(mutex_);
    config_ = nullptr;
    specStore_ = nullptr;
}

QDResult JSpecProviderBroker::setUpProvider(int32_t id, const JAddressList& addresses, const PortList& ports,
                                            bool start, IConnectionSpecProviderPtr& out) {
    out.reset();
    const IConnectionSpecProviderCreatorPtr creator = getCreator(id);
    if (creator == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    const IConnectionSpecProviderPtr provider = creator->createProvider(ports);
    if (provider == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    JInetConfig* config = nullptr;
    JConnectionSpecStore* store = nullptr;
    JAuthProviderPtr authProvider;
    {
        QDMutexLock lock(mutex_);
        config = config_;
        store = specStore_;
        authProvider = authProvider_;
    }
    provider->setConfig(config);
    provider->setSpecStore(store);
    provider->setAuthProvider(authProvider);
    provider->setPorts(ports);
    provider->addTargetAddresses(addresses);
    if (start) {
        provider->start();
    }
    out = provider;
    return QDError::eNoError;
}

QDResult JSpecProviderBroker::getJediProvider(const JAddressList& addresses, const PortList& ports,
                                              IConnectionSpecProviderPtr& out, bool& shared) {
    shared = false;
    return setUpProvider(eServiceJediSpecProviderCreator, addresses, ports, true, out);
}

QDResult JSpecProviderBroker::getHttpProvider(const JAddressList& addresses, const PortList& ports,
                                              IConnectionSpecProviderPtr& out, bool& shared) {
    shared = false;
    return setUpProvider(eServiceHttpSpecProviderCreator, addresses, ports, true, out);
}

QDResult JSpecProviderBroker::getHttpsProvider(const JAddressList& addresses, const PortList& ports,
                                               IConnectionSpecProviderPtr& out, bool& shared) {
    shared = false;
    return setUpProvider(eServiceHttpsSpecProviderCreator, addresses, ports, true, out);
}

QDResult JSpecProviderBroker::getUdpProvider(const JAddressList& addresses, const PortList& ports,
                                             IConnectionSpecProviderPtr& out, bool& shared) {
    shared = false;
    return setUpProvider(eServiceUdpSpecProviderCreator, addresses, ports, false, out);
}

QDResult JSpecProviderBroker::getJediCachedProvider(const JAddressPtr& address, const PortList& ports,
                                                    IConnectionSpecProviderPtr& out) {
    return setUpProvider(eServiceJediCachedSpecProviderCreator, {address}, ports, false, out);
}

QDResult JSpecProviderBroker::getJediDirectProvider(const JAddressList& addresses, const PortList& ports,
                                                    IConnectionSpecProviderPtr& out) {
    return setUpProvider(eServiceJediDirectSpecProviderCreator, addresses, ports, false, out);
}

}  // namespace sockets::jinet
