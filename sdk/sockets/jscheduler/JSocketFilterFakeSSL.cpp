/*
 * Frames plain bytes as imitation-TLS records, with one record buffer for output and a header
 * state for input. write builds one record and hands it to flushOutput; flush and later writes
 * keep sending what the socket did not take. read takes the header through readHeader, then
 * payload bytes up to what the record still holds. A bad header sets a refusal that every later
 * read reports through badHeader.
 */
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"

#include <algorithm>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

namespace {

// The first three header bytes of every record written: application data, version 3.1.
constexpr uint8_t kContentType = 0x17;
constexpr uint8_t kVersionMajor = 0x03;
constexpr uint8_t kVersionMinor = 0x01;
// Where the big-endian payload length sits in the header.
constexpr size_t kLengthOffset = 3;

}  // namespace

// Both states start empty, so the first read expects a header and nothing is pending.
JSocketFilterFakeSSL::JSocketFilterFakeSSL() {
    resetInputState();
    initOutputBuffer();
}

void JSocketFilterFakeSSL::resetInputState() {
    input_ = InputState();
}

void JSocketFilterFakeSSL::initOutputBuffer() {
    output_.length = 0;
    output_.sent = 0;
}

QDResult JSocketFilterFakeSSL::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    QD_REQUIRE(written != nullptr);
    *written = 0;
    // Only one record is buffered, so a new one cannot be built while the old one is unsent. Until
    // the old record leaves completely, the call reports 2000 with written 0.
    if (hasPendingOutput() == QDStatus::eYes) {
        const QDResult flushed = flushOutput();
        if (flushed._isQDResultError()) {
            return flushed;
        }
        if (flushed.getCode() != QDNetworkStatus::eFlushAll) {
            return QDError::eNoError;
        }
    }
    // Checked after the flush so that an empty write still moves a held record on.
    if (length == 0) {
        return QDError::eNoError;
    }
    // Example: a write of 10000 bytes takes 4096 here; the rest needs further calls.
    const size_t payload = static_cast<size_t>(std::min<uint64_t>(length, kMaxPayload));
    std::array<uint8_t, kHeaderSize + kMaxPayload>& record = output_.record;
    record[0] = kContentType;
    record[1] = kVersionMajor;
    record[2] = kVersionMinor;
    // Big-endian length: 4096 gives the bytes 0x10 and 0x00, and 1808 gives 0x07 and 0x10.
    record[kLengthOffset] = static_cast<uint8_t>(payload >> 8);
    record[kLengthOffset + 1] = static_cast<uint8_t>(payload);
    std::memcpy(record.data() + kHeaderSize, data, payload);
    output_.length = kHeaderSize + payload;
    output_.sent = 0;
    // A full socket is not a failure, so written becomes payload even if no byte left yet. The
    // rest waits in the record.
    const QDResult flushed = flushOutput();
    if (flushed._isQDResultError()) {
        // The caller is told that nothing was taken: nothing may be sent later either.
        initOutputBuffer();
        return flushed;
    }
    *written = payload;
    return QDError::eNoError;
}

QDResult JSocketFilterFakeSSL::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QD_REQUIRE(got != nullptr);
    *got = 0;
    const JSocketFilterPtr& forward = getNext();
    if (forward == nullptr) {
        return QDResult(QDError::eNotInitialized, "No forwarding filter", QD_LOCATION);
    }
    // A refusal sticks: no further bytes are read from below once a bad header was met.
    if (input_.refused) {
        return badHeader();
    }
    if (input_.remaining == 0) {
        // In poll mode the header is read once, and the call returns even when the header is now
        // whole, with got 0. The payload comes with the next call. When waiting, any failure while
        // reading the header is returned as it is.
        const bool pollMode = forward->getIoTimeout() == JSocket::kNoWait;
        const QDResult header = readHeader(!pollMode);
        if (header.getCode() != QDError::eNoError || pollMode) {
            return header;
        }
    }
    uint64_t count = 0;
    // The min keeps a read inside the current record, so no bytes of the next header are taken
    // from below.
    QDResult result = forward->read(buffer, std::min(input_.remaining, length), &count);
    if (result.getCode() != QDError::eNoError) {
        return result;
    }
    input_.remaining -= count;
    *got = count;
    return QDError::eNoError;
}

QDResult JSocketFilterFakeSSL::flush() {
    // Nothing held: 1502 without touching the filter below.
    if (output_.length <= output_.sent) {
        return QDNetworkStatus::eFlushAll;
    }
    return flushOutput();
}

QDResultCode JSocketFilterFakeSSL::hasPendingOutput() {
    return output_.sent < output_.length ? QDStatus::eYes : QDStatus::eNo;
}

QDResult JSocketFilterFakeSSL::flushOutput() {
    const JSocketFilterPtr& forward = getNext();
    if (forward == nullptr) {
        return QDResult(QDError::eNotInitialized, "No forwarding filter", QD_LOCATION);
    }
    uint64_t count = 0;
    QDResult result =
        forward->write(output_.record.data() + output_.sent, output_.length - output_.sent, &count);
    // A timeout from below means the socket took nothing or only part; it is counted as progress
    // of count bytes, not returned.
    if (result.getCode() != QDError::eNoError && result.getCode() != QDError::eTimeout) {
        return result;
    }
    // A full socket is no progress rather than a failure: the record stays held, so a caller never
    // sees its data refused after the record was made, and never sends it twice.
    output_.sent += count;
    if (output_.sent >= output_.length) {
        return QDNetworkStatus::eFlushAll;
    }
    return count > 0 ? QDNetworkStatus::eFlushSome : QDNetworkStatus::eFlushNone;
}

// Called only from read, after read has checked that a filter below exists. Each call asks for
// exactly the header bytes still missing.
QDResult JSocketFilterFakeSSL::readHeader(bool untilWhole) {
    const JSocketFilterPtr& forward = getNext();
    do {
        uint64_t count = 0;
        QDResult result = forward->read(input_.header.data() + input_.headerCount,
                                        kHeaderSize - input_.headerCount, &count);
        if (result.getCode() != QDError::eNoError) {
            return result;
        }
        // The min keeps headerCount at or under kHeaderSize, even if the filter below reports more
        // than was asked.
        input_.headerCount += std::min<uint64_t>(count, kHeaderSize - input_.headerCount);
    } while (untilWhole && input_.headerCount < kHeaderSize);
    if (input_.headerCount < kHeaderSize) {
        return QDError::eNoError;
    }
    // Reset before checking the length, so the next header starts at byte 0.
    input_.headerCount = 0;
    // Example: length bytes 0x00 0x02 give a payload of 2.
    const uint64_t payload =
        static_cast<uint64_t>(input_.header[kLengthOffset]) << 8 | input_.header[kLengthOffset + 1];
    // Only the length is checked; the content type and version bytes are not looked at (a 0x16
    // header is accepted).
    if (payload == 0 || payload > kMaxReadPayload) {
        input_.refused = true;
        input_.refusedLength = payload;
        return badHeader();
    }
    input_.remaining = payload;
    return QDError::eNoError;
}

// The text carries only the refused length and no location, and it is the same on every later
// read.
QDResult JSocketFilterFakeSSL::badHeader() const {
    return QDResult(QDNetworkError::eSSLError, "Bad SSL header received, length=%d",
                    static_cast<int>(input_.refusedLength));
}

}  // namespace sockets::jscheduler
