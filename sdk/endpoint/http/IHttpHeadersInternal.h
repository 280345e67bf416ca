// The library's own view of a public header list: the session layer's list behind it. A header list a
// host made itself has no such view, so the library asks for it with dynamic_cast and answers 2005
// when it is missing.
#pragma once

#include <vantor/http/IHttpHeaders.h>

#include "comm/http/HttpHeaderList.h"

namespace endpoint::http {

class IHttpHeadersInternal : public vantor::http::IHttpHeaders {
public:
    // The list itself, valid while the object lives and is not changed.
    virtual const comm::http::HttpHeaderList& getHeaderList() const = 0;
};

}  // namespace endpoint::http
