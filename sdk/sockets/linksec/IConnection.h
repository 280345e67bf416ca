// One TLS connection driven entirely through memory: the caller hands it the bytes received from the
// peer and a writer for the bytes to send; the connection runs the handshake, turns plain data into
// TLS records (protect) and records into plain data (process). It never touches a socket: whoever
// owns the socket moves the bytes. Made by a context manager (IBareConnMgr) and owned by a shared
// pointer. Every operation holds the connection's own lock for its whole run, so calls from several
// threads never interleave; in this system one scheduler thread drives a connection at a time.
//
// Calling order: handshake once with no received bytes (it writes the client hello), then once per
// batch of received bytes until it answers 2000; then protect for outgoing and process for incoming
// data. Operations other than shutdown and getRole in the wrong state answer 2021.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemReader;
class QDMemWriter;

namespace linksec {

class IConnection {
public:
    // Turns every byte of plain into TLS records appended to records. After the handshake only.
    // 2000 with plain used up; 2014 when the peer has closed (the connection is closed from then
    // on); 2020 for any other failure (the connection has failed). A plain reader without bytes
    // writes nothing and succeeds.
    virtual QDResultCode protect(QDMemReader& plain, QDMemWriter& records) = 0;
    // As protect, over length bytes at plain that stay the caller's (read during the call only), so
    // that a caller holding bare bytes needs no block around them; taken: how many of them went
    // into records, all of them on 2000.
    virtual QDResultCode protectBytes(const uint8_t* plain, size_t length, QDMemWriter& records,
                                      size_t& taken) = 0;
    // Decodes every complete record of records and appends its plain bytes to plain; the bytes of a
    // record still incomplete stay inside the connection for the next call, so records is always
    // used up. After the handshake only. 2000; 2014 on the peer's close notification (closed from
    // then on); 2020 for any other failure (failed). The records the connection writes by itself
    // while it decodes (its answer to the peer's request for a new handshake, an alert) are
    // appended to toSend, also when the call fails: the caller sends them before any record a
    // later protect makes, since each record carries its place in the stream.
    virtual QDResultCode process(QDMemReader& records, QDMemWriter& plain, QDMemWriter& toSend) = 0;
    // As process, into the length bytes at plain (got: how many it wrote), so that the plain bytes
    // need no copy through a block; it stops once plain is full. The rest of a record's plain bytes
    // then stays decoded inside the connection and the records after it stay in records, for the
    // next call: a call that leaves room in plain has decoded everything. The bytes written before
    // a failure or the close notification still count.
    virtual QDResultCode processInto(QDMemReader& records, uint8_t* plain, size_t length, size_t& got,
                                     QDMemWriter& toSend) = 0;
    // Whether the connection holds bytes it received that process has not handed out as plain data:
    // the start of a record whose rest has not come (its header alone included), or plain bytes
    // decoded beyond what the last call took. Bytes the peer sent that no call has answered yet. After
    // the handshake only; false in any other state.
    virtual bool hasBufferedInput() = 0;
    // One handshake step over the received bytes; whatever the connection has to send is appended to
    // toSend, also when the step fails. 2013 (with an empty text) when more bytes from the peer are
    // needed; 2000 once the handshake and the peer's name check are complete; 2014 when the peer
    // closed; 9000 when the peer's certificate is refused; 2001 for any other failure.
    virtual QDResult handshake(QDMemReader& received, QDMemWriter& toSend) = 0;
    // Writes the close notification into toSend (nothing when the peer closed first) and closes the
    // connection for good. 2020 when the notification could not be made; 2035 for a connection that
    // failed or was never bound. The connection is closed afterwards in every accepted case.
    virtual QDResult shutdown(QDMemWriter& toSend) = 0;
    // Whether the handshake completed the peer's name check.
    virtual QDResult isPeerNameVerified(bool& out) = 0;
    // 1001 (eYes) when the handshake resumed an earlier session, else 1000 (eNo).
    virtual QDResult isSessionReused() = 0;
    // 31 for TLS 1.0 to 1.2 (30 for SSL 3, 20 for SSL 2); 2008 when the version is unknown.
    virtual QDResult getProtocolVersion(uint32_t& out) = 0;
    // 1 server side (accepts), 2 client side (connects); in any state.
    virtual uint32_t getRole() = 0;

    virtual ~IConnection() = default;
};

}  // namespace linksec
