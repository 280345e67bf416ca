// The implementations behind the exported HTTP functions: sessions, requests, header lists and the
// adapters of host transports. Not built yet: each answers 2018 (not implemented) and leaves its
// out-parameter alone.
#pragma once

#include <vantor/http/Http.h>
#include <vantor/http/custom/HttpCustom.h>

namespace endpoint::http {

class HttpApi {
public:
    HttpApi() = delete;

    static vantor::RCode createHttpSession(vantor::http::IHttpSession*& session);
    static vantor::RCode createRequest(vantor::http::IHttpRequest*& request);
    static vantor::RCode createHeaderList(vantor::http::IHttpHeaders*& headers);
    static vantor::RCode createCustomHttpSessionAdapter(
        vantor::http::custom::ICustomHttpSession* customSession, vantor::http::IHttpSession*& session);
    static vantor::RCode createCustomHttpRequestAdapter(
        vantor::http::custom::ICustomHttpActiveRequest* customRequest,
        vantor::http::IHttpActiveRequest*& request);
    static vantor::RCode createHttpResponse(unsigned short status, const char* statusLine,
                                            vantor::http::IHttpHeaders* headers,
                                            vantor::http::IHttpResponse*& response);
};

}  // namespace endpoint::http
