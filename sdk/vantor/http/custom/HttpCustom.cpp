// The exported adapters of host transports: forwarders to their implementations that no exception gets
// past.
#include <vantor/http/custom/HttpCustom.h>

#include "endpoint/http/HttpApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::http::custom {

using endpoint::http::HttpApi;
using endpoint::sdk::api::guardCall;

// Passes the host transport on to HttpApi, which fills session through the reference the lambda
// captures. HttpApi's code is returned.
RCode createCustomHttpSessionAdapter(ICustomHttpSession* customSession, IHttpSession*& session) {
    return guardCall("vantor::http::custom::createCustomHttpSessionAdapter",
                     [&] { return HttpApi::createCustomHttpSessionAdapter(customSession, session); });
}

// Works the same way for a host's active request: customRequest goes in, and HttpApi fills request
// by reference.
RCode createCustomHttpRequestAdapter(ICustomHttpActiveRequest* customRequest, IHttpActiveRequest*& request) {
    return guardCall("vantor::http::custom::createCustomHttpRequestAdapter",
                     [&] { return HttpApi::createCustomHttpRequestAdapter(customRequest, request); });
}

// status, statusLine and headers reach HttpApi::createHttpResponse unchanged, and it fills
// response.
RCode createHttpResponse(unsigned short status, const char* statusLine, IHttpHeaders* headers,
                         IHttpResponse*& response) {
    return guardCall("vantor::http::custom::createHttpResponse",
                     [&] { return HttpApi::createHttpResponse(status, statusLine, headers, response); });
}

}  // namespace vantor::http::custom
