// A public HTTP session: sends requests and delivers their outcomes to the host's handlers. Made by
// vantor::http::createHttpSession (a private session of its own with its own thread) or over an
// authoriser. Reference counted; any thread. The operations follow IRef's in this order.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/IHttpRedirectCallback.h>
#include <vantor/http/IHttpRequest.h>
#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpSession : public types::IRef {
public:
    // Sends request (copied; the host may release it at once) within timeoutMs, asking redirectCallback
    // before a redirect is followed; handler then hears exactly one outcome unless the request is
    // aborted. 2000 with the request's handle, one reference for the caller; 2005 without request or
    // handler and the failure of a send that cannot start, with no callback.
    // Only "https://" addresses are served: an "http://" one fails with 2008 "Unsupported URI scheme
    // "http"". Without a redirect callback every redirect that keeps its scheme is followed, and one
    // from https to http is not: its redirect response is the outcome. A redirect to http that the
    // callback allows fails with 2008 "Redirect to plain HTTP refused". An address whose port is not
    // a number from 1 to 65534 fails with 2017 "Failed to parse absolute URI", one without a host with
    // 2017 "Missing hostname"; an IPv6 address goes in brackets ("https://[::1]:8443/").
    virtual RCode sendSimpleRequest(IHttpRequest* request, uint32_t timeoutMs,
                                    IHttpRedirectCallback* redirectCallback,
                                    IHttpSimpleResponseHandler* handler,
                                    IHttpActiveRequest*& activeRequest) = 0;
    // As sendSimpleRequest, with the body streamed to handler.
    virtual RCode sendStreamRequest(IHttpRequest* request, uint32_t timeoutMs,
                                    IHttpRedirectCallback* redirectCallback,
                                    IHttpStreamResponseHandler* handler,
                                    IHttpActiveRequest*& activeRequest) = 0;
};

}  // namespace http
}  // namespace vantor
