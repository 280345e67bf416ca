// The imitation-TLS connector stage: for networks that let only traffic pass that looks like TLS, it
// exchanges a fixed handshake shaped like the start of a TLS 1.0 connection (a client hello, the
// server's one hello record, a client finished record) without any cryptography, then pushes the
// imitation-TLS record filter on the socket, so that everything sent afterwards travels in records
// shaped like TLS 1.0 application data. Only the bytes of the server's hello record are read;
// whatever follows it stays for the filter. It has no time-out of its own: the plan's overall
// time-out ends a server that stays silent.
//
// Made by the imitation-TLS connector factory; owned by a shared pointer. Scheduler thread of the
// plan only; no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jscheduler/ISocketEvent.h"

namespace sockets::jinet {

class JFakeSslConnectorStage : public JConnectorStageBase, public jscheduler::ISocketEvent {
public:
    static constexpr uint32_t kPathBit = 0x8;
    // The client hello: one TLS 1.0 handshake record of 97 bytes after its 5-byte header.
    static constexpr size_t kHelloSize = 102;
    // The finished record: a 5-byte header, the 4-byte handshake header and 12 verify bytes.
    static constexpr size_t kFinishedSize = 21;
    // The header of a record: type, two version bytes, the big-endian payload length.
    static constexpr size_t kRecordHeaderSize = 5;

    // The bytes of the client hello, the same in every hello sent.
    static const std::array<uint8_t, kHelloSize>& clientHello();
    // The bytes of the finished record, the same every time.
    static const std::array<uint8_t, kFinishedSize>& finishedRecord();

    JFakeSslConnectorStage();

    // Ends the stage's watch of the socket, nothing more: the stage always runs on a connection
    // that an earlier stage made, so there is no connect to abort.
    void cancel() override;

    // Readable: reads on in the server's hello record. Other events are ignored.
    void handleSocketEvent(const jscheduler::JSocketPtr& socket, uint32_t events) override;

protected:
    // Sends the client hello and waits for the server's hello. Fails with 4003 and the line "Failed
    // to send SSL client hello message, code=%d" when the socket refuses it or takes only part of
    // it; with 4003 and the monitor's text when the socket cannot be watched.
    void startStage() override;

private:
    // Reads what is due of the record: first its header, then its payload. Fails with 4003 and
    // "Failed to read SSL server hello message, code=%d" when a read fails (2014 when the server
    // closed), 4003 "Bad SSL server hello message" for a header other than a TLS 1.0 handshake
    // record. Nothing to read (2024) waits for the next event. A whole record goes on to finish.
    void readServerHello();
    // Reads at most count bytes into the record after the ones already there: false when the stage
    // failed or must wait.
    bool readInto(size_t count);
    // Sends the finished record, pushes the record filter and completes. Fails with 4003 and "Failed
    // to send SSL handshake complete message, code=%d" when the finished record does not go out
    // whole, with 2004 when the filter cannot be allocated.
    void finish();
    // Fails the stage with cause, line added and the code 4003.
    void fail(QDResult cause, const char* line);

    std::vector<uint8_t> record_;  // the server's hello record as received; its header decides its size
    size_t received_ = 0;          // bytes of record_ received; 0 once the client hello is out
};

}  // namespace sockets::jinet
