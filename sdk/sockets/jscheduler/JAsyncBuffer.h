// One piece of a request or response body on its way between the HTTP engine and a producer or
// consumer. Owns its memory block; belongs to whoever holds the JAsyncBufferPtr (readers that pool
// buffers get them back through IAsyncSourceReader::releaseBuffer). Used by one thread at a time.
//
// Layout from the block start: the part of the prefix room not yet filled, the prefix written so far
// (it ends right before the payload), the payload, free room. A prefix is written backwards after the
// payload is in place, so that a chunk-size line can go in front of a chunk without copying it;
// commitPrefix then makes it part of the payload. Invariant: prefixLength <= prefixReserve <= block
// size, and prefixReserve + dataLength <= block size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace sockets::jscheduler {

class JAsyncBuffer {
public:
    // An empty block, all counts 0.
    JAsyncBuffer() = default;
    virtual ~JAsyncBuffer() = default;
    JAsyncBuffer(const JAsyncBuffer&) = delete;
    JAsyncBuffer& operator=(const JAsyncBuffer&) = delete;

    // Resizes the block to capacity bytes and empties the buffer (no payload, no prefix room). A
    // failed resize is passed up and leaves the buffer as it was.
    QDResult allocate(uint64_t capacity);
    // No payload, no prefix room; the memory stays.
    void clear();

    // The payload: block start + prefixReserve. After commitPrefix it begins with the prefix.
    uint8_t* getData() { return block_.getData() + prefixReserve_; }
    const uint8_t* getData() const { return block_.getData() + prefixReserve_; }
    // Room for payload: block size - prefixReserve.
    uint64_t getCapacity() const { return block_.getSize() - prefixReserve_; }
    uint64_t getDataLength() const { return dataLength_; }
    // The payload count after filling getData(); a hard requirement that it fits the capacity.
    void setDataLength(uint64_t length);

    // Adds n bytes of prefix room in front of the payload. 2035 "Buffer already contains data" with a
    // payload, 2035 "Buffer already contains prefix data" with a prefix written; 2033 "Attempted to
    // reserve prefix larger than the buffer size" when the room would pass the block.
    QDResult reservePrefix(uint64_t n);
    // Writes n bytes so that they end where the earlier prefix begins. 2033 "Prefix data too big"
    // when the room left is smaller than n; nothing is written then.
    QDResult addPrefix(const void* bytes, uint64_t n);
    // The prefix becomes the front of the payload.
    void commitPrefix();
    // Commits the prefix, then removes the first n payload bytes and moves the rest to the payload
    // start. 2005 when n is more than the payload (with the prefix); nothing changes then.
    QDResult consume(uint64_t n);
    // Moves prefix and payload together to the block start and drops the prefix room; the payload
    // then holds the prefix too. Returns the block, which keeps its size.
    QDMemBlock& compact();

    // The block's secure flag: a secure block is zeroed before its memory goes back.
    void setSecure(bool secure) { block_.setSecure(secure); }
    bool isSecure() const { return block_.isSecure(); }

    // Where the payload's first byte was in the stream of the reader that delivered the buffer;
    // readers use it to deliver buffers handed back to them again in stream order.
    uint64_t getSourceOffset() const { return sourceOffset_; }
    void setSourceOffset(uint64_t offset) { sourceOffset_ = offset; }

private:
    QDMemBlock block_;
    uint64_t dataLength_ = 0;     // payload bytes
    uint64_t prefixReserve_ = 0;  // bytes in front of the payload
    uint64_t prefixLength_ = 0;   // prefix bytes written, ending right before the payload
    uint64_t sourceOffset_ = 0;   // set by the delivering reader; 0 until then
};

using JAsyncBufferPtr = std::shared_ptr<JAsyncBuffer>;
using JAsyncBufferList = std::deque<JAsyncBufferPtr>;

// Inserts a buffer handed back into a list of buffers waiting to be delivered (a JAsyncBufferList
// or a vector of them), which stays in the order of their source offsets, so that buffers handed
// back in any order go out in stream order.
template <class List>
void insertInSourceOrder(List& buffers, JAsyncBufferPtr buffer) {
    const auto before = std::upper_bound(
        buffers.begin(), buffers.end(), buffer->getSourceOffset(),
        [](uint64_t offset, const JAsyncBufferPtr& waiting) { return offset < waiting->getSourceOffset(); });
    buffers.insert(before, std::move(buffer));
}

}  // namespace sockets::jscheduler
