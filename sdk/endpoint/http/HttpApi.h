// The implementations behind the exported HTTP functions: private sessions, requests, header lists, and
// the adapters of a host's own transport. Sessions and requests reach the session layer through the
// provider holders and answer 2007 while the library is not initialised; out-parameters are written
// only on success, with one reference for the caller.
#pragma once

#include <vantor/http/Http.h>
#include <vantor/http/custom/HttpCustom.h>

namespace endpoint::http {

class HttpApi {
public:
    HttpApi() = delete;

    // A client session of its own, which owns a new HTTP session with its scheduler thread.
    static vantor::RCode createHttpSession(vantor::http::IHttpSession*& session);
    // GET, no address, no headers, an empty body.
    static vantor::RCode createRequest(vantor::http::IHttpRequest*& request);
    static vantor::RCode createHeaderList(vantor::http::IHttpHeaders*& headers);
    // 2005 for a null host session.
    static vantor::RCode createCustomHttpSessionAdapter(
        vantor::http::custom::ICustomHttpSession* customSession, vantor::http::IHttpSession*& session);
    // 2005 for a null host handle.
    static vantor::RCode createCustomHttpRequestAdapter(
        vantor::http::custom::ICustomHttpActiveRequest* customRequest,
        vantor::http::IHttpActiveRequest*& request);
    // A response of status, a copy of statusLine and a copy of headers, which must be a list the library
    // made: 2005 for a null status line or list, or a list of the host's own.
    static vantor::RCode createHttpResponse(unsigned short status, const char* statusLine,
                                            vantor::http::IHttpHeaders* headers,
                                            vantor::http::IHttpResponse*& response);
};

}  // namespace endpoint::http
