#include "sockets/jinet/interface/JInetInstance.h"

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetInstallableService.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

namespace {

// The service as the class its id stands for; 2005 when it is not one.
template <class T>
QDResult serviceAs(const IJInetServicePtr& service, std::shared_ptr<T>& out) {
    out = std::dynamic_pointer_cast<T>(service);
    QD_CHECK_PARAMETER(out != nullptr);
    return QDError::eNoError;
}

}  // namespace

QDResult JInetInstance::installService(const IJInetServicePtr& service) {
    if (service == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNullPointer);
    }
    switch (service->getServiceId()) {
        case eServiceInstaller: {
            std::shared_ptr<IJInetInstallableService> installer;
            QD_RETURN_IF_ERROR(serviceAs(service, installer));
            const QDResult installed = installer->install(this);
            return installed._isQDResultError() ? QD_ERROR_RETURNED(installed) : installed;
        }
        case eServiceConfig: {
            JInetConfigPtr config;
            QD_RETURN_IF_ERROR(serviceAs(service, config));
            if (config_ != nullptr) {
                return QD_ERROR_OCCURRED(QDError::eExists);
            }
            config_ = config;
            return QDError::eNoError;
        }
        case eServiceProductConfig:
        case eServiceIoMonitorFactory:
        case eServicePersistentStorage:
        case eServiceAddressResolver:
            QD_RETURN_IF_ERROR(installIntoConfig(service));
            return QDError::eNoError;
        default:
            return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
}

IJInetServicePtr JInetInstance::getService(uint32_t id) {
    if (id == eServiceConfig) {
        return config_;
    }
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
        default:
            return nullptr;
    }
}

QDResult JInetInstance::installIntoConfig(const IJInetServicePtr& service) {
    if (config_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    switch (service->getServiceId()) {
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
        default: {
            IJInetPersistentStoragePtr storage;
            QD_RETURN_IF_ERROR(serviceAs(service, storage));
            return config_->setPersistentStorage(storage);
        }
    }
}

}  // namespace sockets::jinet
