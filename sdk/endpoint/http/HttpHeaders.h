// The public header list (vantor::http::IHttpHeaders) over the session layer's list of name and value
// texts, in insertion order, duplicates allowed, names compared byte for byte. A list handed out by an
// immutable owner (a response) is shared with it until the first change, which copies it. Made with
// count 0 (see RefCounted); takes no lock. The list operations serve the public request too.
#pragma once

#include <memory>

#include "comm/http/HttpHeaderList.h"
#include "endpoint/http/IHttpHeadersInternal.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpHeaders : public sdk::api::types::RefCounted<IHttpHeadersInternal> {
public:
    HttpHeaders() = default;
    explicit HttpHeaders(comm::http::HttpHeaderList list) : list_(std::move(list)) {}
    // Reads shared (never null) until the first change.
    explicit HttpHeaders(std::shared_ptr<const comm::http::HttpHeaderList> shared)
        : shared_(std::move(shared)) {}

    vantor::RCode addHeader(const char* name, const char* value) override;
    vantor::RCode removeNamedHeaders(const char* name) override;
    vantor::RCode getFirstNamedHeader(const char* name, vantor::types::IString*& value) override;
    vantor::RCode getAllNamedHeaders(const char* name,
                                     vantor::types::ICollection<vantor::types::IString>*& values) override;
    vantor::RCode getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*& headers) override;
    const comm::http::HttpHeaderList& getHeaderList() const override {
        return shared_ != nullptr ? *shared_ : list_;
    }

    // addHeader on any list: 2005 for a null name or value or an empty name, the public code of a text
    // that cannot be converted; else the pair is appended and the answer is 2000.
    static vantor::RCode append(comm::http::HttpHeaderList& list, const char* name, const char* value);
    // getAllHeaders on any list.
    static vantor::RCode entriesOf(const comm::http::HttpHeaderList& list,
                                   vantor::types::ICollection<vantor::types::IEntry>*& headers);
    // A new public list holding a copy of list, one reference for the caller: 2000, or 2004.
    static vantor::RCode copyOf(const comm::http::HttpHeaderList& list, vantor::http::IHttpHeaders*& headers);
    // A new public list reading list until its first change, one reference for the caller: 2000, or
    // 2004.
    static vantor::RCode shareOf(std::shared_ptr<const comm::http::HttpHeaderList> list,
                                 vantor::http::IHttpHeaders*& headers);

private:
    // Makes list_ the list: a shared one is copied into it first. 2000, or 2004.
    vantor::RCode own();

    std::shared_ptr<const comm::http::HttpHeaderList> shared_;  // null once list_ is the list
    comm::http::HttpHeaderList list_;
};

}  // namespace endpoint::http
