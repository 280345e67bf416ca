/*
 * Builds an HTTPS socket provider through the shared fail-over builder, passing it the broker's
 * HTTPS spec-provider getter; out is assigned only once the builder succeeds.
 */
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"

#include "sockets/jinet/connect/JHttpsSocketProvider.h"

namespace sockets::jinet {

QDResult JHttpsSocketProviderCreator::createHttpsSocketProvider(const TAddressList& addresses,
                                                                const TAddressList& hostNames,
                                                                const TPortList& ports,
                                                                IHttpsSocketProviderPtr& out) {
    std::shared_ptr<JHttpsSocketProvider> provider;
    // Any builder error returns immediately and leaves out unchanged.
    QD_RETURN_IF_ERROR(makeFailOverProvider(__PRETTY_FUNCTION__, addresses, hostNames, ports,
                                            &JSpecProviderBroker::getHttpsProvider, provider));
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
