// The numeric ids under which a network instance keeps its services, in one place. An installer
// has id 0 and is never kept: installing it runs it. The ids 1-99, 120, 123-201, 203-299, 303-399
// and those above 408 name no slot and are refused with 2018.
#pragma once

#include <cstdint>

namespace sockets::jinet {

enum EJInetServiceId : uint32_t {
    eServiceInstaller = 0,  // every installer; run at once, not kept

    // The spec-provider creators (IConnectionSpecProviderCreator); kept by the broker.
    eServiceJediSpecProviderCreator = 100,  // detecting
    eServiceJediCachedSpecProviderCreator = 101,
    eServiceJediDirectSpecProviderCreator = 102,
    eServiceUdpSpecProviderCreator = 103,
    eServiceHttpSpecProviderCreator = 104,  // detecting
    eServiceHttpDirectSpecProviderCreator = 105,
    eServiceHttpsSpecProviderCreator = 106,  // detecting
    eServiceHttpsDirectSpecProviderCreator = 107,

    // The socket-provider creators (IJInetConnectionProviderCreatorInit); kept in the instance's
    // creator map.
    eServiceJediSocketProviderCreator = 108,
    eServiceUdpSocketProviderCreator = 109,
    eServiceProbeSocketProviderCreator = 110,
    eServiceFfoSocketProviderCreator = 111,
    eServiceReuseSocketProviderCreator = 112,
    eServiceHttpExchangeProviderCreator = 113,
    eServiceHttpsSocketProviderCreator = 114,
    eServiceWebSocketSocketProviderCreator = 115,

    // The auxiliary creators (IJInetAuxCreator); kept in the instance's creator map. 116-118 are
    // given the configuration and the authentication provider, 119 the configuration only.
    eServiceAuxCreatorFirst = 116,
    eServiceAuxCreatorLastWithAuth = 118,
    eServiceAuxCreatorConfigOnly = 119,

    // The TLS connector factories (ISslConnectorFactory); kept by the configuration.
    eServiceFakeSslConnectorFactory = 121,  // imitation TLS
    eServiceSslConnectorFactory = 122,      // TLS

    eServiceProductConfig = 202,        // IJInetProductConfig; kept by the configuration
    eServiceCredentialsUi = 300,        // ICredentialsUiService; kept by the instance
    eServiceIoMonitorFactory = 301,     // ISocketIoMonitorFactory; kept by the configuration
    eServiceConnSpecMonitor = 302,      // connection-spec monitor; kept by the instance
    eServicePlainSlotA = 400,           // no service of this system; kept by the instance
    eServiceConfig = 401,               // JInetConfig; kept by the instance
    eServiceAuthProvider = 402,         // JAuthProvider; kept by the instance
    eServicePlainSlotB = 403,           // no service of this system; kept by the instance
    eServiceConnSpecStore = 404,        // connection-spec store; kept by the instance
    eServiceConnSpecMonitorHost = 405,  // connection-spec monitor host; kept by the instance
    eServicePersistentStorage = 406,    // IJInetPersistentStorage; kept by the configuration
    eServiceLinkMonitor = 407,          // JLinkConnectMonitorBase; kept by the configuration
    eServiceAddressResolver = 408,      // IAddressResolver; kept by the configuration
};

}  // namespace sockets::jinet
