/*
 * Makes a simple socket provider for one server. The address and host name are validated into a
 * single target. The broker supplies its cached JEDI connection-spec provider for that target and
 * the ports. The new provider is built from the creator's label, logging and SSL settings and
 * handed the spec provider, config and auth provider. out is set only on success.
 */
#include "sockets/jinet/interface/JSimpleSocketProviderCreatorBase.h"

#include "sockets/jinet/connect/JSimpleSocketProvider.h"

namespace sockets::jinet {

QDResult JSimpleSocketProviderCreatorBase::createSocketProvider(const TAddress& address,
                                                                const TAddress& hostName,
                                                                const TPortList& ports,
                                                                ISimpleSocketProviderPtr& out) {
    // Comes first because config_, broker_ and authProvider_ are used below.
    QD_RETURN_IF_ERROR(checkSetUp());
    JAddressPtr target;
    QD_RETURN_IF_ERROR(
        validateServer(__PRETTY_FUNCTION__, config_->getAddressResolver(), address, hostName, ports, target));
    IConnectionSpecProviderPtr specProvider;
    // The same port list is checked by validateServer and then used again here for the cached
    // provider.
    QD_RETURN_IF_ERROR(broker_->getJediCachedProvider(target, ports, specProvider));
    const std::shared_ptr<JSimpleSocketProvider> provider(
        new (std::nothrow) JSimpleSocketProvider(label_, logging_, target, forSsl_));
    if (provider == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    provider->setSpecProvider(specProvider);
    provider->setConfig(config_);
    provider->setAuthProvider(authProvider_);
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
