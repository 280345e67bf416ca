// A producer of outgoing body bytes, read one JAsyncBuffer at a time on a scheduler thread by the
// HTTP engine's send stage. Calling order: reservePrefix (optional, before start), start, read
// repeatedly (after 2024 again once the listener hears handleDataAvailable), each delivered buffer
// ending in releaseBuffer or unreadBuffer, then stop; rewind to deliver the body again. Held by
// shared pointer; lives on one scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

class QDMemBlock;

namespace sockets::jscheduler {

class IAsyncSourceReaderListener;
class IScheduler;

class IAsyncSourceReader {
public:
    virtual ~IAsyncSourceReader() = default;

    // The number of payload bytes the reader delivers in all.
    virtual QDResult getTotalSize(uint64_t* size) = 0;
    // Adds n bytes of prefix room to every buffer delivered from now on; refused (2035) while started.
    virtual QDResult reservePrefix(uint64_t n) = 0;
    // Begins delivery; the listener is held weakly.
    virtual QDResult start(IScheduler* scheduler,
                           const std::weak_ptr<IAsyncSourceReaderListener>& listener) = 0;
    // Ends delivery.
    virtual void stop() = 0;
    // 2000 with the next buffer in out; 2024 when nothing is ready yet (the listener will be told);
    // 2014 once everything was delivered; another code on failure.
    virtual QDResult read(JAsyncBufferPtr& out) = 0;
    // The caller could not use the buffer: the bytes it holds now are delivered again, before any
    // later ones. The caller's pointer is emptied.
    virtual void unreadBuffer(JAsyncBufferPtr& buffer) = 0;
    // The caller is done with the buffer and must not use it afterwards.
    virtual void releaseBuffer(JAsyncBufferPtr& buffer) = 0;
    // The next read starts again from the first byte.
    virtual QDResult rewind() = 0;
    // A copy of the block attached to the reader; 2008 when none is attached.
    virtual QDResult getAttachedData(QDMemBlock& out) = 0;
    // Attaches a copy of the block.
    virtual QDResult setAttachedData(const QDMemBlock& data) = 0;
};

using IAsyncSourceReaderPtr = std::shared_ptr<IAsyncSourceReader>;

}  // namespace sockets::jscheduler
