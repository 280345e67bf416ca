/*
 * createWebSocketSocketProvider hands makeFailOverProvider the broker's HTTPS lookup and the
 * function name. It forwards the host, path, subprotocol, headers, message mode and binary-frame
 * flag to the provider it builds. out is set only on success.
 */
#include "sockets/jinet/interface/JWebSocketSocketProviderCreator.h"

#include "sockets/jinet/connect/JWebSocketSocketProvider.h"

namespace sockets::jinet {

QDResult JWebSocketSocketProviderCreator::createWebSocketSocketProvider(
    const TAddressList& addresses, const TAddressList& hostNames, const TPortList& ports,
    const QDString& host, const QDString& path, const QDString& subProtocol,
    const JInetInterface::THttpHeaderList& headers, bool messageMode, bool binaryFrames,
    IWebSocketSocketProviderPtr& out) {
    std::shared_ptr<JWebSocketSocketProvider> provider;
    QD_RETURN_IF_ERROR(makeFailOverProvider(__PRETTY_FUNCTION__, addresses, hostNames, ports,
                                            &JSpecProviderBroker::getHttpsProvider, provider, host, path,
                                            subProtocol, headers, messageMode, binaryFrames));
    out = provider;
    return QDError::eNoError;
}

}  // namespace sockets::jinet
