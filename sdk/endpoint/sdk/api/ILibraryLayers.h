// The layers that the library's start brings up and its stop takes down, one operation per step of
// LibraryRuntime's sequence, so that the sequence reads the same over the real layers (LibraryLayers)
// and over a test's. Called under the runtime lock, one at a time.
#pragma once

#include <cstdint>

#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/inetapi/InetConfig.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/url/QDQueryString.h"

namespace endpoint::sdk::api {

class ILibraryLayers {
public:
    virtual ~ILibraryLayers() = default;

    // Whether the TLS link starts the OpenSSL library itself.
    virtual void setSslLibraryInit(int32_t value) = 0;
    // The network layer: scheduler registry, network instance 0, fast failover.
    virtual QDResult startNetwork(const InetAPI::InetConfig& config, const QDQueryString& query) = 0;
    virtual void stopNetwork() = 0;
    // The connection-spec monitor of instance 0; the network layer's stop removes it.
    virtual QDResult startConnSpecMonitor() = 0;
    // The shared HTTP session.
    virtual QDResult startHttpSession(uint32_t networkInstance) = 0;
    virtual void stopHttpSession() = 0;
    virtual void registerIoProviderFactory(const QDString& scheme,
                                           const comm::http::IHttpIoProviderFactoryPtr& factory) = 0;
    // The shared client session over the shared HTTP session.
    virtual QDResult startClientSession() = 0;
    virtual void stopClientSession() = 0;
    // The OAuth layer's configuration.
    virtual QDResult startAuthProvider() = 0;
    virtual void stopAuthProvider() = 0;
    virtual void setPersistAccessToken(bool persist) = 0;
};

}  // namespace endpoint::sdk::api
