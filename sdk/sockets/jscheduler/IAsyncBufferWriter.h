// A store that buffers are drained into: a download file, the HTTP session layer's push-stream
// writer, or the discarding writer. May block; the input-stream submitter calls it on its worker
// thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

namespace sockets::jscheduler {

class IAsyncBufferWriter {
public:
    virtual ~IAsyncBufferWriter() = default;

    // Stores bytes from the front of the buffer's payload, consumes them from the buffer and gives
    // their count in *written.
    virtual QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) = 0;
};

using IAsyncBufferWriterPtr = std::shared_ptr<IAsyncBufferWriter>;

}  // namespace sockets::jscheduler
