// The public reader of a request's body (vantor::http::IHttpRequestBodyReader) over a session-layer
// reader of the request's composed body, whose one source every reader and every send of the request
// share. Made with count 0 (see RefCounted); one thread at a time.
#pragma once

#include <vantor/http/IHttpRequestBodyReader.h>

#include "comm/http/IHttpBodyReader.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class HttpRequestBodyReader : public sdk::api::types::RefCounted<vantor::http::IHttpRequestBodyReader> {
public:
    explicit HttpRequestBodyReader(comm::http::IHttpBodyReaderPtr reader);

    bool hasFixedSize() override;
    uint64_t totalSize() override;
    // maxSize is cut to the session layer's 32 bits; 2005 for a null buffer with a size above 0.
    vantor::RCode getBodyDataChunk(size_t maxSize, void* buffer, size_t& read) override;
    vantor::RCode rewind() override;

private:
    const comm::http::IHttpBodyReaderPtr reader_;
};

}  // namespace endpoint::http
