/*
 * createSocketProvider hands makeFailOverProvider the broker's UDP lookup and the function name,
 * then publishes the provider through out. On failure it returns early and leaves out as it was.
 */
#include "sockets/jinet/interface/JUdpSocketProviderCreator.h"

#include "sockets/jinet/connect/JUdpSocketProvider.h"

namespace sockets::jinet {

QDResult JUdpSocketProviderCreator::createSocketProvider(const TAddressList& addresses,
                                                         const TAddressList& hostNames,
                                                         const TPortList& ports, ISocketProviderPtr& out) {
    std::shared_ptr<JUdpSocketProvider> provider;
    QD_RETURN_IF_ERROR(makeFailOverProvider(__PRETTY_FUNCTION__, addresses, hostNames, ports,
                                            &JSpecProviderBroker::getUdpProvider, provider));
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
