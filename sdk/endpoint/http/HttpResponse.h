// The public response (vantor::http::IHttpResponse): the status cut to 16 bits, the status line's
// reason phrase and the headers in the order received, all copies of their own. Immutable; made with
// count 0 (see RefCounted); any thread reads it.
#pragma once

#include <vantor/http/IHttpResponse.h>

#include <cstdint>
#include <string>

#include "comm/http/HttpHeaderList.h"
#include "comm/http/HttpResponse.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpResponse : public sdk::api::types::RefCounted<vantor::http::IHttpResponse> {
public:
    HttpResponse(uint16_t code, std::string statusLine, comm::http::HttpHeaderList headers);

    uint16_t code() const override { return code_; }
    const char* responseStatusLine() const override { return statusLine_.c_str(); }
    // A new header list with a copy of the headers: 2000, or 2004.
    vantor::RCode getHeaders(vantor::http::IHttpHeaders*& headers) const override;

private:
    const uint16_t code_;
    const std::string statusLine_;
    const comm::http::HttpHeaderList headers_;
};

// A public response of the session layer's response value, one reference for the caller: 2000, or 2004
// with response untouched.
vantor::RCode makeHttpResponse(const comm::http::HttpResponse& value, vantor::http::IHttpResponse*& response);

}  // namespace endpoint::http
