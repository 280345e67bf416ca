/*
 * Builds the three provider kinds of the https scheme through one template. It checks that the
 * opaque session is this layer's HttpSessionExternal, makes the provider, and lets it initialise
 * against the internal session and the server set; the unsupported kind is always refused with
 * eNotImplemented.
 */
#include "comm/http/HttpsIoProviderFactory.h"

#include <memory>

#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpsExchangeProvider.h"
#include "comm/http/HttpsFileDownloadProvider.h"
#include "comm/http/HttpsPushStreamDownloadProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

namespace {

// A provider of kind Provider over the session behind session and the agent of servers.
template <class Provider, class Out>
QDResult makeProvider(const IHttpSessionOpaquePtr& session, const io::ffo::CFFOAddressSet& servers,
                      Out& provider) {
    // dynamic_pointer_cast yields null both for a session handle of another kind and for an empty
    // one, and QD_CHECK_PARAMETER turns either into a refusal.
    const auto external = std::dynamic_pointer_cast<HttpSessionExternal>(session);
    QD_CHECK_PARAMETER(external != nullptr);
    const auto made = std::make_shared<Provider>();
    QD_RETURN_IF_ERROR(made->initialize(external->getSession(), servers));
    // Assigned only after initialize succeeded, so on any failure the caller's pointer keeps
    // whatever it held.
    provider = made;
    return QDError::eNoError;
}

}  // namespace

QDResult HttpsIoProviderFactory::createExchangeProvider(const IHttpSessionOpaquePtr& session,
                                                        const io::ffo::CFFOAddressSet& servers,
                                                        IHttpExchangeProviderPtr& provider) {
    return makeProvider<HttpsExchangeProvider>(session, servers, provider);
}

QDResult HttpsIoProviderFactory::createFileDownloadProvider(const IHttpSessionOpaquePtr& session,
                                                            const io::ffo::CFFOAddressSet& servers,
                                                            IHttpFileDownloadProviderPtr& provider) {
    return makeProvider<HttpsFileDownloadProvider>(session, servers, provider);
}

QDResult HttpsIoProviderFactory::createPushStreamDownloadProvider(
    const IHttpSessionOpaquePtr& session, const io::ffo::CFFOAddressSet& servers,
    IHttpPushStreamDownloadProviderPtr& provider) {
    return makeProvider<HttpsPushStreamDownloadProvider>(session, servers, provider);
}

QDResult HttpsIoProviderFactory::createUnsupportedProvider() {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

}  // namespace comm::http
