// The public header list (vantor::http::IHttpHeaders) over the session layer's list of name and value
// texts, in insertion order, duplicates allowed, names compared byte for byte. Made with count 0 (see
// RefCounted); takes no lock. The list operations serve the public request too.
#pragma once

#include "comm/http/HttpHeaderList.h"
#include "endpoint/http/IHttpHeadersInternal.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpHeaders : public sdk::api::types::RefCounted<IHttpHeadersInternal> {
public:
    HttpHeaders() = default;
    explicit HttpHeaders(comm::http::HttpHeaderList list) : list_(std::move(list)) {}

    vantor::RCode addHeader(const char* name, const char* value) override;
    vantor::RCode removeNamedHeaders(const char* name) override;
    vantor::RCode getFirstNamedHeader(const char* name, vantor::types::IString*& value) override;
    vantor::RCode getAllNamedHeaders(const char* name,
                                     vantor::types::ICollection<vantor::types::IString>*& values) override;
    vantor::RCode getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*& headers) override;
    comm::http::HttpHeaderList& getHeaderList() override { return list_; }

    // addHeader on any list: 2005 for a null name or value or an empty name, the public code of a text
    // that cannot be converted; else the pair is appended and the answer is 2000.
    static vantor::RCode append(comm::http::HttpHeaderList& list, const char* name, const char* value);
    // getAllHeaders on any list.
    static vantor::RCode entriesOf(const comm::http::HttpHeaderList& list,
                                   vantor::types::ICollection<vantor::types::IEntry>*& headers);
    // A new public list holding a copy of list, one reference for the caller: 2000, or 2004.
    static vantor::RCode copyOf(const comm::http::HttpHeaderList& list, vantor::http::IHttpHeaders*& headers);

private:
    comm::http::HttpHeaderList list_;
};

}  // namespace endpoint::http
