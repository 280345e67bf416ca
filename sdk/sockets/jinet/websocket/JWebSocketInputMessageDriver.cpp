/*
 * Builds the message-mode pipeline and serves reads from it. create makes the collector first,
 * then the defragmenter over it. assemble then gets the collector as both error handler and data
 * source, and the defragmenter as data frame handler. read zeroes count and refills with no
 * buffer, so no payload is received in place. Then the collector answers.
 */
#include "sockets/jinet/websocket/JWebSocketInputMessageDriver.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketInputDefragmenter.h"
#include "sockets/jinet/websocket/JWebSocketInputMessageCollector.h"

namespace sockets::jinet {

QDResult JWebSocketInputMessageDriver::create(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                                              const IWebSocketShutdownHandlerPtr& shutdownHandler,
                                              IWebSocketInputDriverPtr& out) {
    std::shared_ptr<JWebSocketInputMessageCollector> collector;
    QD_RETURN_IF_ERROR(makeWebSocketShared(collector));
    std::shared_ptr<JWebSocketInputDefragmenter> defragmenter;
    QD_RETURN_IF_ERROR(makeWebSocketShared(defragmenter, collector));
    QD_RETURN_IF_ERROR(assemble<JWebSocketInputMessageDriver>(binary, keepAliveAgent, shutdownHandler,
                                                              collector, defragmenter, collector, out));
    return QDError::eNoError;
}

QDResult JWebSocketInputMessageDriver::read(uint8_t* buffer, uint64_t size, uint64_t* count) {
    *count = 0;
    const QDResult refilled = refill(nullptr, 0);
    // eTimeout is returned bare, without added text. Other refill failures go up through
    // QD_RETURN_IF_ERROR, whose added "Error returned" line the tests show.
    if (refilled.getCode() == QDError::eTimeout) {
        return QDError::eTimeout;
    }
    QD_RETURN_IF_ERROR(refilled);
    return source().read(buffer, size, count);
}

}  // namespace sockets::jinet
