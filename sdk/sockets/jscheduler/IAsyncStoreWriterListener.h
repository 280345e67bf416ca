// What the owner of an input-stream submitter implements to pace its reading from the socket:
// told, on the scheduler thread, how many bytes the worker wrote, or that writing failed.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IAsyncStoreWriterListener {
public:
    virtual ~IAsyncStoreWriterListener() = default;

    // count bytes of one submitted buffer reached the writer, and its buffer is free again.
    virtual void handleBytesWritten(uint64_t count) = 0;
    // The writer failed; repeated at every later notification.
    virtual void handleWriteFailed(const QDResult& result) = 0;
};

}  // namespace sockets::jscheduler
