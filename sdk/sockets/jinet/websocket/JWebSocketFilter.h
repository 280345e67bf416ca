// The layer that makes a connected socket speak WebSocket (RFC 6455) as the client, pushed on top of
// the socket's chain once the server has accepted the upgrade. The socket's user then reads and
// writes through it as through any socket: each write becomes one message, sent as masked frames of
// at most 4096 payload bytes without waiting for the socket; each read returns one whole message
// (message mode) or the next payload bytes across messages (stream mode); pings are answered and
// sent (every 30 s without output while the socket is monitored) inside the filter. Outgoing data
// frames are binary or text by the binary flag, and received frames of the other kind are refused:
// the input ends with 2017 and a close frame with status 1003 goes out.
//
// Ends of the connection (RFC 6455, sections 5.5.1, 7.1.7 and 8.1):
// - the peer's close frame is answered with one echoing its status; reads then end with 2014
//   "Socket closed", and nothing the peer sends after it is delivered;
// - a frame that breaks the protocol ends the input with its error and sends one close frame with
//   the refusal's code (1002; 1003 for the kind not accepted, 1007 for text that is not UTF-8, 1009
//   for a frame or message too long), after which the write side is shut down;
// - the stream's end without a close frame ends the input with 2013, apart from the clean 2014;
// - the socket's close sends a close frame with status 1000 and, while the socket is monitored,
//   waits for the peer's close (at most the keep-alive interval) before the connection is dropped
//   (JWebSocketShutdownHandler::close). A user that withdraws its monitoring (before or after the
//   close) has the connection dropped at once, so that no socket outlives its scheduler's use. The
//   socket's shutdown goes straight to the layer below.
//
// Owns the pipeline: the output frame stream, the fragmenter, the input driver, the monitor and the
// shutdown handler. Made by create; used on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDriver.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/JWebSocketMonitor.h"
#include "sockets/jinet/websocket/JWebSocketOutputFragmenter.h"
#include "sockets/jinet/websocket/JWebSocketShutdownHandler.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class JWebSocketFilter : public jscheduler::JSocketFilter {
    // Only create can name it, so only create makes filters.
    struct CreateTag {};

public:
    // The filter and its pipeline: composer (binary flag; masking keys from the crypto library's
    // generator through a key pool), keep-alive agent, monitor, output frame stream, fragmenter,
    // shutdown handler, and the input driver of message mode (message) or stream mode. 2004 "Error
    // returned" when anything cannot be allocated, a failure of the input driver's creation handed up;
    // out then untouched.
    static QDResult create(bool message, bool binary, jscheduler::JSocketFilterPtr& out);

    // For create alone.
    JWebSocketFilter(CreateTag, IWebSocketOutputFrameStreamPtr stream,
                     std::shared_ptr<JWebSocketOutputFragmenter> fragmenter,
                     IWebSocketInputDriverPtr inputDriver, std::shared_ptr<JWebSocketMonitor> monitor,
                     std::shared_ptr<JWebSocketShutdownHandler> shutdownHandler);

    // Puts the filter and its whole pipeline above next.
    void setNext(const jscheduler::JSocketFilterPtr& next) override;
    // The user's monitoring, through the WebSocket monitor (which adds write readiness while output
    // waits, and runs the keep-alive timer). A failure is handed up. Once the socket is closed: a
    // withdrawal drops the connection at once (2000), anything else is ignored (2000).
    QDResult monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                     jscheduler::ISocketEvent* listener) override;
    // One message of length bytes: 2000 with written = length once its frames are queued (sent as far
    // as the socket takes them); a failure of composing, of queuing (2035 once the output is closing or
    // shut) or of the layer below, written then counting the bytes of the frames queued before it.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // The input driver's read: 2024 (as it is) while nothing can be read now; a failure or the input's
    // end handed up.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    // The output frame stream's flush: 1502, 1501 or 1500; a failure handed up.
    QDResult flush() override;
    // 1001 while frames wait to be written, else 1000.
    QDResultCode hasPendingOutput() override;
    // The shutdown handler's close: a normal close frame, the wait for the peer's close while
    // monitored, then the layer below closed. A second close closes it at once.
    void close() override;

private:
    IWebSocketOutputFrameStreamPtr _stream;                       // the frames waiting to be written
    std::shared_ptr<JWebSocketOutputFragmenter> _fragmenter;      // the socket's writes
    IWebSocketInputDriverPtr _inputDriver;                        // the socket's reads
    std::shared_ptr<JWebSocketMonitor> _monitor;                  // readiness and keep-alive timer
    std::shared_ptr<JWebSocketShutdownHandler> _shutdownHandler;  // close frames; the socket's close
};

}  // namespace sockets::jinet
