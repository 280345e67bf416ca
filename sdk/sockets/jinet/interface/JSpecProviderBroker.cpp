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

}  // namespace sockets::jinet
