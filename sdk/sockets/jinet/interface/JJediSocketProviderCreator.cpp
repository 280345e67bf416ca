/*
 * Builds a JEDI socket provider through the shared fail-over helper, handing it the broker's JEDI
 * connection-spec getter, and returns it as a plain socket provider.
 */
#include "sockets/jinet/interface/JJediSocketProviderCreator.h"

#include "sockets/jinet/connect/JJediSocketProvider.h"

namespace sockets::jinet {

QDResult JJediSocketProviderCreator::createSocketProvider(const TAddressList& addresses,
                                                          const TAddressList& hostNames,
                                                          const TPortList& ports, ISocketProviderPtr& out) {
    std::shared_ptr<JJediSocketProvider> provider;
    QD_RETURN_IF_ERROR(makeFailOverProvider(__PRETTY_FUNCTION__, addresses, hostNames, ports,
                                            &JSpecProviderBroker::getJediProvider, provider));
    // Reached only when QD_RETURN_IF_ERROR did not return, so on its early return out is left
    // unchanged.
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
