/*
 * Builds an HTTP exchange provider through the shared fail-over builder, passing it the broker's
 * HTTP spec-provider getter; out is set only after the builder succeeds.
 */
#include "sockets/jinet/interface/JHttpExchangeProviderCreator.h"

#include "sockets/jinet/connect/JHttpExchangeProvider.h"

namespace sockets::jinet {

QDResult JHttpExchangeProviderCreator::createHttpExchangeProvider(const TAddressList& addresses,
                                                                  const TAddressList& hostNames,
                                                                  const TPortList& ports,
                                                                  IHttpExchangeProviderPtr& out) {
    std::shared_ptr<JHttpExchangeProvider> provider;
    // Any error from the builder returns at once and leaves out as it was.
    QD_RETURN_IF_ERROR(makeFailOverProvider(__PRETTY_FUNCTION__, addresses, hostNames, ports,
                                            &JSpecProviderBroker::getHttpProvider, provider));
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
