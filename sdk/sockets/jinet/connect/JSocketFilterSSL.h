// The TLS layer of a socket's chain, pushed by the TLS connector stage once its handshake is done:
// the plain data written through it leaves as TLS records of the connection that ran the handshake,
// and the records read from below come back as plain data. The packet filter underneath does the
// buffering, flushing and read bookkeeping; the processor here only asks the connection.
//
// It never sends a close notification: closing or shutting the socket down goes straight to the
// filters below. And the end of the stream below TLS reads as 2014, like the peer's close
// notification, so a body delimited by the connection's close cannot be told from a cut one over
// TLS: only a Content-Length or chunked framing shows a truncated body.
//
// A record the connection writes by itself while decoding (the refusal of the server's request for
// a new handshake, an alert) leaves at once, in its place among the records. The server asked for
// something this connection does not do, and may well end the connection over the refusal: such a
// connection carries no further exchange (hasPartialInput answers true from then on, as for a
// record only partly received).
//
// Once the connection has decoded its last record (the peer's close notification, or a failure),
// the filter shuts the read direction below down: the end is known only up here, and a peer that
// keeps its side open after its close notification would otherwise leave a reader waiting for a
// readiness that never comes.
//
// Owned by the socket's chain; keeps the connection alive through its processor (the connector
// stage may hold it too). Scheduler thread of the socket only; the connection's own lock serialises
// its OpenSSL calls.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jscheduler/IPacketFilterProcessor.h"
#include "sockets/jscheduler/JSocketPacketFilter.h"
#include "sockets/linksec/IConnection.h"

namespace sockets::jinet {

class JSocketFilterSSL : public jscheduler::JSocketPacketFilter {
public:
    // The record work: the connection's protect and process.
    class SslPacketProcessor : public jscheduler::IPacketFilterProcessor {
    public:
        explicit SslPacketProcessor(std::shared_ptr<linksec::IConnection> connection);

        // The connection's records for the data, appended to out and taken straight from the
        // caller's bytes: its code (2014 after the peer closed, 2021 before the handshake or after a
        // failure, 2020 when OpenSSL fails); 2020 with the error line "LinkSec protect failed to
        // consume all data" when the connection answered success but left some of it.
        QDResultCode protect(const uint8_t* data, uint64_t length, QDMemWriter& out) override;
        // The plain data of the whole records received, written to plain up to length; a partial
        // record waits inside the connection, and so does what did not fit. The connection's code
        // (2014 on the peer's close notification); 2020 with the error line "LinkSec process
        // failed to consume all data" when it answered success but left bytes though plain was
        // not full.
        // The records the connection writes by itself meanwhile are appended to toSend.
        QDResultCode process(QDMemReader& received, uint8_t* plain, uint64_t length, uint64_t& got,
                             QDMemWriter& toSend) override;
        // The connection's answer: a record only partly received, or decoded data that did not fit.
        bool hasBufferedInput() override;

        // Whether process has answered anything but 2000: the connection decodes nothing more.
        bool hasEnded() const { return ended_; }
        // Whether the connection wrote a record by itself while decoding, in process or before the
        // filter existed (markWroteByItself).
        bool hasWrittenByItself() const { return wroteByItself_; }
        void markWroteByItself() { wroteByItself_ = true; }
        // The connection decoded the peer's close notification before the filter existed: from now
        // on process answers 2014 without asking the connection, which is closed.
        void markPeerClosed();

    private:
        const std::shared_ptr<linksec::IConnection> connection_;  // past its handshake; never empty
        bool ended_ = false;          // process answered the end or a failure, or the peer closed before
        bool peerClosed_ = false;     // the close notification came before the filter
        bool wroteByItself_ = false;  // a record of the connection's own went out while decoding
    };

    // A filter in out over the connection, whose first reads deliver the plain bytes remaining in
    // initial (copied): 2000, or 2004 "Error returned" with out untouched when it cannot be
    // allocated.
    static QDResult create(const std::shared_ptr<linksec::IConnection>& connection, QDMemReader& initial,
                           jscheduler::JSocketFilterPtr& out);

    // As create; an allocation failure raises std::bad_alloc.
    JSocketFilterSSL(const std::shared_ptr<linksec::IConnection>& connection, QDMemReader& initial);

    // The packet filter's read; the first read after the connection's last record shuts the read
    // direction below down.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    // The records are real TLS.
    bool isEncrypting() const override { return true; }
    // Also true once the connection wrote a record by itself: no further exchange on it.
    bool hasPartialInput() override;

    // The connection already decoded the peer's close notification, among the records right behind
    // the handshake: the stream ends (2014) once the initial data is read.
    void markPeerClosed() { processor_->markPeerClosed(); }
    // The connection wrote a record by itself while decoding the records right behind the
    // handshake, which the connector stage sent.
    void markWroteByItself() { processor_->markWroteByItself(); }

private:
    JSocketFilterSSL(const std::shared_ptr<SslPacketProcessor>& processor, QDMemReader& initial);

    const std::shared_ptr<SslPacketProcessor> processor_;  // shared with the packet filter
    bool readShutDown_ = false;                            // the read direction below is shut down
};

}  // namespace sockets::jinet
