// A request body that the host supplies piece by piece (vantor::http::IHttpRequest::addBodyStream). Not
// reference counted: the host owns it and keeps it alive until every request sent with it has ended and
// every body reader of the request has been released. The library calls it one call at a time: on its
// body thread ("StreamRetriever") while a request is sent, on the host's thread through a body reader.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/foundation/RCode.h>

namespace vantor {
namespace http {

class IHttpContentStream {
public:
    virtual ~IHttpContentStream() {}
    // Whether totalSize tells the body's size.
    virtual bool hasFixedSize() = 0;
    // The body's size in bytes, when hasFixedSize.
    virtual uint64_t totalSize() = 0;
    // Fills up to maxSize bytes at data and sets filled to their number: 2000. 2014 with nothing filled
    // once the body has ended; 2000 with nothing filled ends it too. Any other failure code fails the
    // request that reads it.
    virtual RCode getDataChunk(size_t maxSize, void* data, size_t& filled) = 0;
    // Starts the body again: 2000, or a failure when it cannot.
    virtual RCode rewind() = 0;
};

}  // namespace http
}  // namespace vantor
