// The imitation-TLS record layer of a socket's chain: plain data travels in records shaped like
// TLS 1.0 application data (0x17 0x03 0x01, a big-endian payload length, the payload unchanged),
// without any encryption. Writes send one record of at most kMaxPayload bytes at a time, holding
// what the socket did not take (flush and hasPendingOutput report it); reads take exactly the header
// bytes still due, or at most the payload bytes still due, so they never take bytes of the next
// record from below, and never return bytes of two records.
//
// Owns its record buffer and header state. Used on the socket's scheduler thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JSocketFilterFakeSSL : public JSocketFilter {
public:
    // The record header: content type, two version bytes, the payload length.
    static constexpr size_t kHeaderSize = 5;
    // The most payload bytes of a record written.
    static constexpr size_t kMaxPayload = 4096;
    // The longest payload accepted when reading; 0 is refused too.
    static constexpr uint64_t kMaxReadPayload = 0x7FFF;

    // Ready for use: no header read, no record held.
    JSocketFilterFakeSSL();

    // Forgets any header or payload in progress: the next read starts with a header.
    void resetInputState();
    // Drops any record held: nothing is pending.
    void initOutputBuffer();

    // Sends one record of the first min(length, kMaxPayload) bytes: 2000 with written = that count
    // (what the socket did not take leaves with later flushes or writes). While an earlier record is
    // still partly unsent: 2000 with written 0 when it still is after trying again. A write of 0
    // bytes sends nothing (a record of length 0 is refused by the far end): 2000 with written 0. A
    // failure below is returned with written 0, and the new record is dropped.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // Plain data of the current record. With a socket that does not wait (ioTimeout kNoWait), a call
    // that reads header bytes returns 2000 with got 0 and the payload comes with the next calls;
    // otherwise the header is read whole first. 4003 "Bad SSL header received, length=<length>" for
    // a length of 0 or above kMaxReadPayload, and from then on for every read; failures below are
    // returned as they are. 2007 "No forwarding filter" before setNext.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    // 1502 when no record is held, else sends what the socket takes: 1502 all, 1501 some, 1500
    // none (the socket is full); or the failure below.
    QDResult flush() override;
    // 1001 while a record is held partly unsent, else 1000.
    QDResultCode hasPendingOutput() override;

private:
    struct InputState {
        uint64_t remaining = 0;  // payload bytes of the record still to read; 0: a header is due
        std::array<uint8_t, kHeaderSize> header{};  // the header being read
        uint64_t headerCount = 0;                   // bytes of header read so far
        bool refused = false;                       // a bad header was met: the stream is unusable
        uint64_t refusedLength = 0;                 // the length of that header
    };
    struct OutputState {
        std::array<uint8_t, kHeaderSize + kMaxPayload> record{};  // the record being sent
        uint64_t length = 0;                                      // bytes of record to send
        uint64_t sent = 0;                                        // bytes of record passed down
    };

    QDResult flushOutput();
    // Reads header bytes still due: once (poll mode) or until the header is whole. On a whole
    // header, remaining becomes its length: 2000, or 4003 for a bad length.
    QDResult readHeader(bool untilWhole);
    QDResult badHeader() const;

    InputState input_;
    OutputState output_;
};

}  // namespace sockets::jscheduler
