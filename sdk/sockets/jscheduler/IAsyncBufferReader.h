// A blocking source of body buffers: an upload file, or the HTTP session layer's wrapper around
// the host's body reader. The stream retriever calls it on its own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

namespace sockets::jscheduler {

class IAsyncBufferReader {
public:
    virtual ~IAsyncBufferReader() = default;

    // The number of bytes the source will deliver; a failure when it does not know.
    virtual QDResult getSize(uint64_t* size) = 0;
    // Fills the buffer's payload from getData() up to getCapacity() and sets its data length; 2014
    // when nothing is left.
    virtual QDResult read(const JAsyncBufferPtr& buffer) = 0;
    // The next read starts again from the first byte.
    virtual QDResult rewind() = 0;
    virtual QDResult close() = 0;
};

using IAsyncBufferReaderPtr = std::shared_ptr<IAsyncBufferReader>;

}  // namespace sockets::jscheduler
