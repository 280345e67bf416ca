// The library's own view of a public session: the client session of the session layer that it sends
// through, on which the authorisers build. A custom session has none and answers an empty pointer.
#pragma once

#include <vantor/http/IHttpSession.h>

#include "comm/httpclient/IHttpClientSession.h"

namespace endpoint::http {

class IHttpSessionInternal : public vantor::http::IHttpSession {
public:
    virtual comm::httpclient::IHttpClientSessionPtr getClientSession() = 0;
};

}  // namespace endpoint::http
