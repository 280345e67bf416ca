/*
 * Cuts each write into frames of at most kMaxFramePayload bytes and hands each one to the frame
 * target as soon as it is composed. write walks the offsets, and sendChunk picks the frame kind
 * and FIN from the offset and length it is given.
 */
#include "sockets/jinet/websocket/JWebSocketOutputFragmenter.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"

namespace sockets::jinet {

JWebSocketOutputFragmenter::JWebSocketOutputFragmenter(IWebSocketFrameComposerPtr composer,
                                                       IWebSocketOutputFrameTargetPtr target)
    : _composer(std::move(composer)), _target(std::move(target)) {}

QDResult JWebSocketOutputFragmenter::write(const uint8_t* data, uint64_t size, uint64_t* written) {
    *written = 0;
    // A do-while rather than a while, so that a write of 0 bytes still sends one frame: length 0
    // at offset 0, which is also final.
    do {
        // For example, size 10000 gives chunks of 4096, 4096 and 1808.
        const uint64_t length = std::min<uint64_t>(size - *written, kMaxFramePayload);
        QD_RETURN_IF_ERROR(sendChunk(data, size, *written, length));
        *written += length;
    } while (*written < size);
    return QDError::eNoError;
}

QDResult JWebSocketOutputFragmenter::sendChunk(const uint8_t* data, uint64_t size, uint64_t offset,
                                               uint64_t length) {
    // Null data stays null rather than becoming an offset from null, so the composer gets to judge
    // it.
    const uint8_t* chunk = data == nullptr ? nullptr : data + offset;
    // FIN only on the chunk that reaches the end; with size 0, 0 + 0 == 0 marks the single empty
    // frame final.
    const bool final = offset + length == size;
    JWebSocketFramePtr frame;
    QD_RETURN_IF_ERROR(makeWebSocketShared(frame));
    if (offset == 0) {
        QD_RETURN_IF_ERROR(_composer->composeDataFrame(chunk, length, final, *frame));
    } else {
        QD_RETURN_IF_ERROR(_composer->composeContinuationFrame(chunk, length, final, *frame));
    }
    QD_RETURN_IF_ERROR(_target->sendDataFrame(frame));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
