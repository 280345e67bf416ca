// The public response (vantor::http::IHttpResponse): the status cut to 16 bits, the status line's
// reason phrase and the headers in the order received, all copies of their own. A response made of a
// session-layer value keeps its headers packed (HttpHeaderPack) until they are first asked for, when
// it unpacks them into the list it keeps from then on: a handler that never reads them spares the
// list's three allocations a header. Immutable to its readers; the header lists it hands out share
// its list until they are changed. Made with count 0 (see RefCounted); any thread reads it.
#pragma once

#include <vantor/http/IHttpResponse.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "comm/http/HttpHeaderList.h"
#include "comm/http/HttpResponse.h"
#include "endpoint/http/HttpHeaderPack.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpResponse : public sdk::api::types::RefCounted<vantor::http::IHttpResponse> {
public:
    HttpResponse(uint16_t code, std::string statusLine, comm::http::HttpHeaderList headers);
    // value's status cut to 16 bits, its status text and a packed copy of its headers; throws
    // std::bad_alloc.
    explicit HttpResponse(const comm::http::HttpResponse& value);

    uint16_t code() const override { return code_; }
    const char* responseStatusLine() const override { return statusLine_.c_str(); }
    // A new header list of the headers, changed apart from them: 2000, or 2004 (when the packed
    // headers cannot be unpacked, a later call tries again).
    vantor::RCode getHeaders(vantor::http::IHttpHeaders*& headers) const override;

private:
    const uint16_t code_;
    const std::string statusLine_;
    const HttpHeaderPack packed_;  // empty when made with the list
    mutable std::mutex mutex_;     // guards headers_
    // The list; null until the packed headers are first asked for.
    mutable std::shared_ptr<const comm::http::HttpHeaderList> headers_;
};

// A public response of the session layer's response value, one reference for the caller: 2000, or 2004
// with response untouched.
vantor::RCode makeHttpResponse(const comm::http::HttpResponse& value, vantor::http::IHttpResponse*& response);

}  // namespace endpoint::http
