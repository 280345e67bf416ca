// The real layers of the library's start and stop (see ILibraryLayers): the network interface, the HTTP
// session layer, the client sessions and the OAuth layer, through their static entry points. Stateless.
#pragma once

#include "endpoint/sdk/api/ILibraryLayers.h"

namespace endpoint::sdk::api {

class LibraryLayers : public ILibraryLayers {
public:
    void setSslLibraryInit(int32_t value) override;
    QDResult startNetwork(const InetAPI::InetConfig& config, const QDQueryString& query) override;
    void stopNetwork() override;
    QDResult startConnSpecMonitor() override;
    QDResult startHttpSession(uint32_t networkInstance) override;
    void stopHttpSession() override;
    void registerIoProviderFactory(const QDString& scheme,
                                   const comm::http::IHttpIoProviderFactoryPtr& factory) override;
    QDResult startClientSession() override;
    void stopClientSession() override;
    QDResult startAuthProvider() override;
    void stopAuthProvider() override;
    void setPersistAccessToken(bool persist) override;
};

}  // namespace endpoint::sdk::api
