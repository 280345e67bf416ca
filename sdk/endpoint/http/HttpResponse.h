// The public response (vantor::http::IHttpResponse): the status cut to 16 bits, the status line's
// reason phrase and the headers in the order received, all copies of their own. Immutable; the header
// lists it hands out share its headers until they are changed. Made with count 0 (see RefCounted); any
// thread reads it.
#pragma once

#include <vantor/http/IHttpResponse.h>

#include <cstdint>
#include <memory>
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
    // A new header list of the headers, changed apart from them: 2000, or 2004.
    vantor::RCode getHeaders(vantor::http::IHttpHeaders*& headers) const override;

private:
    const uint16_t code_;
    const std::string statusLine_;
    const std::shared_ptr<const comm::http::HttpHeaderList> headers_;  // never null
};

// A public response of the session layer's response value, one reference for the caller: 2000, or 2004
// with response untouched.
vantor::RCode makeHttpResponse(const comm::http::HttpResponse& value, vantor::http::IHttpResponse*& response);

}  // namespace endpoint::http
