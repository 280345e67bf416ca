// Reads back the body of a public request (vantor::http::IHttpRequest::getBodyReader). Every reader of
// a request reads the one body source that a send of the request reads too, so they share one
// position. Reference counted; one thread at a time. The operations follow IRef's in this order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpRequestBodyReader : public types::IRef {
public:
    // Whether the body's size is known.
    virtual bool hasFixedSize() = 0;
    // The body's size in bytes; 0 when it is not known.
    virtual uint64_t totalSize() = 0;
    // Copies up to maxSize bytes of the body into buffer and sets read to their number: 2000. 2014 once
    // the body has ended; on any failure buffer and read stay as they were.
    virtual RCode getBodyDataChunk(size_t maxSize, void* buffer, size_t& read) = 0;
    // Back to the body's start: 2000, or the failure of a part that cannot start again.
    virtual RCode rewind() = 0;
};

}  // namespace http
}  // namespace vantor
