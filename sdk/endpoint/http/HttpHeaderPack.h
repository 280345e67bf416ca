// A copy of a session-layer header list packed into one block of text: each name and each value
// followed by a NUL, in list order (a text holds no NUL, so the NULs alone mark where each ends), and
// beside it the texts' secure flags when one of them is secure. Made in one allocation whatever the
// number of headers, where a copy of the list takes three a header, so that an object that may never
// be asked for its headers (a response a handler only looks at the status of) copies them cheaply;
// unpacked into a list when it is asked. A pack holding a secure text wipes its block when it goes.
// Immutable once made; any thread reads it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <vantor/foundation/RCode.h>

#include "comm/http/HttpHeaderList.h"

namespace endpoint::http {

class HttpHeaderPack {
public:
    // No headers.
    HttpHeaderPack() = default;
    // A copy of list; throws std::bad_alloc.
    explicit HttpHeaderPack(const comm::http::HttpHeaderList& list);
    ~HttpHeaderPack();
    HttpHeaderPack(const HttpHeaderPack&) = delete;
    HttpHeaderPack& operator=(const HttpHeaderPack&) = delete;

    // Replaces list with the packed headers, texts and secure flags as they were: 2000, or 2004 with
    // list holding the headers unpacked so far.
    vantor::RCode unpack(comm::http::HttpHeaderList& list) const;

private:
    std::unique_ptr<char[]> text_;  // name, NUL, value, NUL, for each header in order; null for none
    size_t size_ = 0;               // bytes of text_
    size_t count_ = 0;              // headers
    std::vector<bool> secure_;      // name's and value's flag of each header; empty when none is secure
};

}  // namespace endpoint::http
