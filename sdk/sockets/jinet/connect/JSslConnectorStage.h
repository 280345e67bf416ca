// The connector stage that turns the plan's connected socket into a TLS connection: it runs the
// client side of the handshake with a connection of the TLS link, moving the bytes between the
// socket and the connection itself, and once the handshake and the peer's name check are done it
// pushes the TLS filter on the socket, so that the stages after it and the layers above exchange
// plain data. It has no time-out of its own: the plan's overall time-out ends a stalled handshake.
//
// A flight the socket takes only in part is finished when the socket is writable again; the stage
// completes only once its last flight is out. Bytes that follow the server's last handshake record
// in the same read are TLS records too: they are decoded, and their plain data is what the filter
// hands out first.
//
// Made by the TLS connector factory over a connection in its handshake; owned by a shared pointer.
// Shares the connection with the filter it pushes, so the connection lives while either does.
// Scheduler thread of the plan only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/linksec/IConnection.h"

namespace sockets::jinet {

class JSslConnectorStage : public JConnectorStageBase, private jscheduler::ISocketEvent {
public:
    static constexpr uint32_t kPathBit = 0x10;
    // The most bytes one read takes from the socket.
    static constexpr size_t kReadSize = 4096;

    explicit JSslConnectorStage(std::shared_ptr<linksec::IConnection> connection);

    // The base cancel, and the stage's watch of the socket is withdrawn. The connection is left as
    // it is.
    void cancel() override;

protected:
    // Sends the client hello and waits for the server. The stage fails with 4003 and the line
    // "Failed to construct initial SSL client hello message, code=%d" when the connection cannot
    // make the hello, "Failed to send initial SSL client hello message, code=%d" when the socket
    // refuses it, "Failed to start monitoring socket during SSL handshake, code=%d" when the socket
    // cannot be watched.
    void startStage() override;

private:
    // Writable: the rest of a flight goes out. Readable: reads and handshake steps.
    void handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& socket, uint32_t events) override;

    // Reads and steps while a step wants more and bytes keep coming. A failed read (neither 2000
    // nor 2024) fails the stage with 4003 and "Failed to read SSL response, code=%d".
    void onReadable();
    // One handshake step over the bytes just read; whether the stage waits for more of them. A
    // failed step fails the stage with its result unchanged (9000 for a refused certificate, 2014
    // when the peer closed); bytes left unread by a step that needs more fail it with 2020
    // "Unexpected data left unread after incomplete SSL handshake"; a flight the socket refuses
    // with 4003 and "Failed to send SSL handshake message, code=%d".
    bool handshakeStep();
    // Decodes the bytes the last step left, which came after the server's last handshake record,
    // into the plain data the filter hands out first: the connection's code (2014 after a close
    // notification among them, after which the filter's stream ends behind that data). The records
    // the connection writes by itself meanwhile go to toSend.
    QDResultCode decodeTrailingRecords(QDMemReader& trailing, QDMemWriter& toSend);
    // Queues the flight behind any unsent bytes and sends what the socket takes: 2000, or the
    // socket's failure.
    QDResult sendFlight(const QDMemBlock& flight);
    // Sends unsent flight bytes until the socket is full: 2000, or the socket's failure.
    QDResult flushFlight();
    // Watches for reading until the handshake is done, and for writing while a flight is unsent.
    // A refusal fails the stage with 4003 and "Failed to start monitoring socket during SSL
    // handshake, code=%d"; false then.
    bool watch();
    // The handshake is done and its last flight out: pushes the TLS filter and completes.
    void finish();
    // Fails the stage with cause, its line and code 4003.
    void failWith(QDResult cause, const char* line);

    const std::shared_ptr<linksec::IConnection> connection_;  // in its handshake at first; never empty
    QDMemStore input_;                 // the bytes of the last read; kReadSize bytes of room
    QDMemStore unsent_;                // flight bytes not yet sent, from unsentOffset_ on; empty when none
    size_t unsentOffset_ = 0;          // bytes of unsent_ already sent
    QDMemBlock earlyPlain_;            // plain data that came with the last handshake records
    bool peerClosedEarly_ = false;     // the peer's close notification came with them
    bool wroteByItselfEarly_ = false;  // decoding them made the connection write a record
    bool handshakeDone_ = false;       // the connection answered 2000; the last flight may still be unsent
};

}  // namespace sockets::jinet
