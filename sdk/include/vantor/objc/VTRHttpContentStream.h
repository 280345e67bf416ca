// The protocol of a request body that a host of the object binding supplies piece by piece
// (VTRHttpRequest::addBodyStream). The request retains it until the request object goes. Called one
// call at a time, on the library's body thread while a request is sent, on the host's thread through a
// body reader.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/objc/Error.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpContentStream {
public:
    virtual ~VTRHttpContentStream() = default;
    // Whether totalSize tells the body's size.
    virtual bool hasFixedSize() = 0;
    // The body's size in bytes, when hasFixedSize.
    virtual uint64_t totalSize() = 0;
    // Sets data to at most maxSize bytes of the body and answers their number; 0 or no data ends the
    // body. More than maxSize bytes fail the request (2011).
    virtual size_t getDataChunk(size_t maxSize, std::optional<std::vector<uint8_t>>& data) = 0;
    // Starts the body again; an error object stored in error says why it cannot.
    virtual void rewind(std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
