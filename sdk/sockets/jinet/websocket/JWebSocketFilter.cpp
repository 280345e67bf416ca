/*
 * Builds the WebSocket client filter's pipeline and forwards the socket's calls to its parts.
 * Writes go to the fragmenter and reads to the input driver. Flush and pending output go to the
 * output frame stream, monitoring to the monitor, and close to the shutdown handler. create wires
 * the parts in the order their references require, and setNext hands the layer below to each part
 * that talks to it.
 */
#include "sockets/jinet/websocket/JWebSocketFilter.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/JWebSocketInputMessageDriver.h"
#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"
#include "sockets/jinet/websocket/JWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/JWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"
#include "sockets/jinet/websocket/JWebSocketRandomPool.h"

namespace sockets::jinet {

QDResult JWebSocketFilter::create(bool message, bool binary, jscheduler::JSocketFilterPtr& out) {
    JWebSocketRandomDataFunction randomData;
    // The masking keys come through a pool filled by the generator; the composer takes the pool's
    // function.
    QD_RETURN_IF_ERROR(makeWebSocketRandomPool(generateWebSocketRandomData, randomData));
    std::shared_ptr<JWebSocketFrameComposer> composer;
    QD_RETURN_IF_ERROR(makeWebSocketShared(composer, binary, std::move(randomData)));
    // The agent is made before the output stream it sends to. The stream needs the monitor and the
    // monitor needs the agent, so the agent's frame target is set only once the stream exists.
    std::shared_ptr<JWebSocketKeepAliveAgent> agent;
    QD_RETURN_IF_ERROR(makeWebSocketShared(agent, composer));
    std::shared_ptr<JWebSocketMonitor> monitor;
    // The monitor holds the agent only weakly, so the monitor does not keep it alive.
    QD_RETURN_IF_ERROR(makeWebSocketShared(monitor, std::weak_ptr<IWebSocketKeepAliveAgent>(agent)));
    std::shared_ptr<JWebSocketOutputFrameStream> stream;
    QD_RETURN_IF_ERROR(makeWebSocketShared(stream, monitor));
    agent->setFrameTarget(stream);
    std::shared_ptr<JWebSocketOutputFragmenter> fragmenter;
    QD_RETURN_IF_ERROR(makeWebSocketShared(fragmenter, composer, stream));
    std::shared_ptr<JWebSocketShutdownHandler> shutdownHandler;
    // The stream goes in twice, once as the target of the close frame and once as the stream whose
    // output is shut down.
    QD_RETURN_IF_ERROR(makeWebSocketShared(shutdownHandler, stream, stream, composer, monitor));
    IWebSocketInputDriverPtr inputDriver;
    QD_RETURN_IF_ERROR(
        message ? JWebSocketInputMessageDriver::create(binary, agent, shutdownHandler, inputDriver)
                : JWebSocketInputStreamDriver::create(binary, agent, shutdownHandler, inputDriver));
    // The driver was made with the shutdown handler, so the handler can learn of the driver only
    // now.
    shutdownHandler->setInputDriver(inputDriver);
    std::shared_ptr<JWebSocketFilter> filter;
    // Any failed step returns before this point, leaving out untouched and releasing the parts
    // made so far.
    QD_RETURN_IF_ERROR(
        makeWebSocketShared(filter, CreateTag{}, stream, fragmenter, inputDriver, monitor, shutdownHandler));
    out = std::move(filter);
    return QDError::eNoError;
}

JWebSocketFilter::JWebSocketFilter(CreateTag, IWebSocketOutputFrameStreamPtr stream,
                                   std::shared_ptr<JWebSocketOutputFragmenter> fragmenter,
                                   IWebSocketInputDriverPtr inputDriver,
                                   std::shared_ptr<JWebSocketMonitor> monitor,
                                   std::shared_ptr<JWebSocketShutdownHandler> shutdownHandler)
    : _stream(std::move(stream)),
      _fragmenter(std::move(fragmenter)),
      _inputDriver(std::move(inputDriver)),
      _monitor(std::move(monitor)),
      _shutdownHandler(std::move(shutdownHandler)) {}

void JWebSocketFilter::setNext(const jscheduler::JSocketFilterPtr& next) {
    // The base filter and every part that writes to, reads from or monitors the layer below are
    // given it.
    JSocketFilter::setNext(next);
    _stream->setNext(next);
    _inputDriver->setNext(next);
    _monitor->setNext(next);
    _shutdownHandler->setNext(next);
}

QDResult JWebSocketFilter::monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                                   jscheduler::ISocketEvent* listener) {
    if (_shutdownHandler->isClosing()) {
        // The closed socket's registration serves the wait for the peer's close; the user's
        // withdrawal ends the wait at once, so that its scheduler is free of the socket.
        if (events == 0 || listener == nullptr) {
            _shutdownHandler->close();
        }
        // Any other request while closing is ignored, and the closing registration is left as it
        // is.
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(_monitor->monitor(scheduler, events, listener));
    return QDError::eNoError;
}

QDResult JWebSocketFilter::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    QD_RETURN_IF_ERROR(_fragmenter->write(data, length, written));
    return QDError::eNoError;
}

QDResult JWebSocketFilter::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    const QDResult result = _inputDriver->read(buffer, length, got);
    // "Try again" is the event loop's business, not a failure to trace.
    if (result._isQDResultError() && result.getCode() != QDError::eTimeout) {
        // Other failures are traced on their way up; 2024 and successes are returned as they came.
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

QDResult JWebSocketFilter::flush() {
    const QDResult flushed = _stream->flush();
    // Failures are traced and handed up. The success codes 1502, 1501 and 1500 are returned
    // unchanged, so the caller can tell how much went out.
    QD_RETURN_IF_ERROR(flushed);
    return flushed;
}

QDResultCode JWebSocketFilter::hasPendingOutput() {
    return _stream->hasPendingOutput();
}

void JWebSocketFilter::close() {
    _shutdownHandler->close();
}

}  // namespace sockets::jinet
