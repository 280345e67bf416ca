#include "endpoint/http/HttpApi.h"

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::http {

namespace {

vantor::RCode notImplemented() {
    return sdk::api::types::mapToRCode(QDError::eNotImplemented);
}

}  // namespace

vantor::RCode HttpApi::createHttpSession(vantor::http::IHttpSession*& /*session*/) {
    return notImplemented();
}

vantor::RCode HttpApi::createRequest(vantor::http::IHttpRequest*& /*request*/) {
    return notImplemented();
}

vantor::RCode HttpApi::createHeaderList(vantor::http::IHttpHeaders*& /*headers*/) {
    return notImplemented();
}

vantor::RCode HttpApi::createCustomHttpSessionAdapter(
    vantor::http::custom::ICustomHttpSession* /*customSession*/, vantor::http::IHttpSession*& /*session*/) {
    return notImplemented();
}

vantor::RCode HttpApi::createCustomHttpRequestAdapter(
    vantor::http::custom::ICustomHttpActiveRequest* /*customRequest*/,
    vantor::http::IHttpActiveRequest*& /*request*/) {
    return notImplemented();
}

vantor::RCode HttpApi::createHttpResponse(unsigned short /*status*/, const char* /*statusLine*/,
                                          vantor::http::IHttpHeaders* /*headers*/,
                                          vantor::http::IHttpResponse*& /*response*/) {
    return notImplemented();
}

}  // namespace endpoint::http
