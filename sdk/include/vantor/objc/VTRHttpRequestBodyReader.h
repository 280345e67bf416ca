// Reads back the body of a request (vantor::http::IHttpRequestBodyReader) for hosts of the object
// binding. Holds one reference to the public reader. One thread at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/http/IHttpRequestBodyReader.h>
#include <vantor/objc/Error.h>

#include <memory>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpRequestBodyReader {
public:
    virtual ~VTRHttpRequestBodyReader() = default;
    // The public reader, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpRequestBodyReader* get() const = 0;
    // Whether the body's size is known.
    virtual bool hasFixedSize() = 0;
    // The body's size in bytes; 0 when it is not known.
    virtual uint64_t totalSize() = 0;
    // Fills data from its start with up to data.size() bytes of the body and answers their number; 0 with
    // an error object in error on failure, 2014 once the body has ended.
    virtual size_t getBodyDataChunk(std::vector<uint8_t>& data, std::shared_ptr<Error>* error) = 0;
    // Back to the body's start.
    virtual bool rewind(std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
