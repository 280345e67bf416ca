/*
 * Forwards each ILibraryLayers call unchanged to the static entry point of its layer: the network
 * interface, the HTTP session provider, the client session provider and the OAuth provider. It
 * keeps no state, so call order and effects are the layers' own. LibraryRuntime::startLayers calls
 * the starts in order and the stops in reverse, and the test layers record the same calls as
 * steps.
 */
#include "endpoint/sdk/api/LibraryLayers.h"

#include "comm/http/HttpSessionProvider.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/inetapi/InetAPI.h"
#include "comm/oauth/HttpAuthProvider.h"

namespace endpoint::sdk::api {

void LibraryLayers::setSslLibraryInit(int32_t value) {
    InetAPI::setSslLibraryInit(value);
}

QDResult LibraryLayers::startNetwork(const InetAPI::InetConfig& config, const QDQueryString& query) {
    return InetAPI::initializeWithConfig(config, query);
}

void LibraryLayers::stopNetwork() {
    InetAPI::shutdown();
}

// It has no stop here: stopNetwork removes the monitor.
QDResult LibraryLayers::startConnSpecMonitor() {
    return InetAPI::initializeConnectionSpecMonitor();
}

QDResult LibraryLayers::startHttpSession(uint32_t networkInstance) {
    return comm::http::HttpSessionProvider::initialize(networkInstance);
}

void LibraryLayers::stopHttpSession() {
    comm::http::HttpSessionProvider::terminate();
}

void LibraryLayers::registerIoProviderFactory(const QDString& scheme,
                                              const comm::http::IHttpIoProviderFactoryPtr& factory) {
    // The runtime registers "https" only after startHttpSession has succeeded.
    comm::http::HttpSessionProvider::registerIoProviderFactory(scheme, factory);
}

QDResult LibraryLayers::startClientSession() {
    return comm::httpclient::HttpClientSessionProvider::initialize();
}

void LibraryLayers::stopClientSession() {
    comm::httpclient::HttpClientSessionProvider::terminate();
}

QDResult LibraryLayers::startAuthProvider() {
    return comm::http::auth::HttpAuthProvider::initialize();
}

void LibraryLayers::stopAuthProvider() {
    comm::http::auth::HttpAuthProvider::terminate();
}

void LibraryLayers::setPersistAccessToken(bool persist) {
    comm::http::auth::HttpAuthProvider::setPersistAccessToken(persist);
}

}  // namespace endpoint::sdk::api
