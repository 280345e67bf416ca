/*
 * Builds the stream-mode input driver around one data collector and implements its read. The read
 * loops between refill and the collector's read until the buffer is full or one of them stops it.
 * refill gets the space left in the buffer, so a frame can be received there in place. Bytes
 * already copied are reported with success, and a stop is reported only when nothing was copied.
 */
#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketInputDataCollector.h"

namespace sockets::jinet {

QDResult JWebSocketInputStreamDriver::create(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                                             const IWebSocketShutdownHandlerPtr& shutdownHandler,
                                             IWebSocketInputDriverPtr& out) {
    std::shared_ptr<JWebSocketInputDataCollector> collector;
    QD_RETURN_IF_ERROR(makeWebSocketShared(collector));
    // The one collector fills all three collector arguments of assemble.
    QD_RETURN_IF_ERROR(assemble<JWebSocketInputStreamDriver>(binary, keepAliveAgent, shutdownHandler,
                                                             collector, collector, collector, out));
    return QDError::eNoError;
}

QDResult JWebSocketInputStreamDriver::read(uint8_t* buffer, uint64_t size, uint64_t* count) {
    *count = 0;
    uint64_t copied = 0;
    // What ended the gathering early; it counts only when nothing was copied.
    QDResult stopped;
    while (copied < size) {
        const QDResult refilled = refill(buffer + copied, size - copied);
        if (refilled._isQDResultError()) {
            // A timeout is rebuilt without its text, so a read that found nothing now answers a
            // plain eTimeout while other failures keep their chain.
            stopped = refilled.getCode() == QDError::eTimeout ? QDResult(QDError::eTimeout)
                                                              : QD_ERROR_RETURNED(refilled);
            break;
        }
        uint64_t got = 0;
        const QDResult taken = source().read(buffer + copied, size - copied, &got);
        if (taken._isQDResultError()) {
            stopped = QD_ERROR_RETURNED(taken);
            break;
        }
        copied += got;
    }
    *count = copied;
    // Example: 3 bytes copied, then a refused frame gives count 3 and success; the failure stays
    // for the next read, which copies nothing and returns it.
    if (copied == 0 && stopped._isQDResultError()) {
        return stopped;
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
