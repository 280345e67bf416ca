// The exported HTTP factories: forwarders to their implementations that no exception gets past.
#include <vantor/http/Http.h>

#include "endpoint/http/HttpApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::http {

using endpoint::http::HttpApi;
using endpoint::sdk::api::guardCall;

RCode createHttpSession(IHttpSession*& session) {
    return guardCall("vantor::http::createHttpSession", [&] { return HttpApi::createHttpSession(session); });
}

RCode createRequest(IHttpRequest*& request) {
    return guardCall("vantor::http::createRequest", [&] { return HttpApi::createRequest(request); });
}

RCode createHeaderList(IHttpHeaders*& headers) {
    return guardCall("vantor::http::createHeaderList", [&] { return HttpApi::createHeaderList(headers); });
}

}  // namespace vantor::http
