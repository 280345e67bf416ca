#include "comm/http/HttpsIoProviderFactory.h"

#include <memory>

#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpsExchangeProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

QDResult HttpsIoProviderFactory::createExchangeProvider(const IHttpSessionOpaquePtr& session,
                                                        const io::ffo::CFFOAddressSet& servers,
                                                        IHttpExchangeProviderPtr& provider) {
    const auto external = std::dynamic_pointer_cast<HttpSessionExternal>(session);
    QD_CHECK_PARAMETER(external != nullptr);
    const auto made = std::make_shared<HttpsExchangeProvider>();
    QD_RETURN_IF_ERROR(made->initialize(external->getSession(), servers));
    provider = made;
    return QDError::eNoError;
}

QDResult HttpsIoProviderFactory::createFileDownloadProvider(const IHttpSessionOpaquePtr& /*session*/,
                                                            const io::ffo::CFFOAddressSet& /*servers*/,
                                                            IHttpFileDownloadProviderPtr& /*provider*/) {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

QDResult HttpsIoProviderFactory::createPushStreamDownloadProvider(
    const IHttpSessionOpaquePtr& /*session*/, const io::ffo::CFFOAddressSet& /*servers*/,
    IHttpPushStreamDownloadProviderPtr& /*provider*/) {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

QDResult HttpsIoProviderFactory::createUnsupportedProvider() {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

}  // namespace comm::http
