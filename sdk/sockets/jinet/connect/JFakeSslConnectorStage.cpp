/*
 * Builds the two fixed handshake records and runs the imitation-TLS stage. Each record is built
 * once, on first use, in a function-local static. startStage sends the hello and watches the
 * socket for reading. Each readable event lets readServerHello read the server record's 5-byte
 * header, then exactly the payload length that header gives, into record_. With the record whole,
 * finish stops watching, sends the finished record, pushes the filter and completes. Failures go
 * through fail, which adds the stage line and the SSL error code to the cause.
 */
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"

namespace sockets::jinet {

namespace {

using jscheduler::JSocketFilterFakeSSL;

// Used both to build the outgoing records and, in readServerHello, to check the header of the
// server's record.
constexpr uint8_t kHandshakeRecord = 0x16;
constexpr uint8_t kVersionMajor = 0x03;
constexpr uint8_t kVersionMinor = 0x01;  // TLS 1.0
// The hello's room before the server's header tells the record's size.
constexpr size_t kInitialRecordRoom = 1024;

// The client random and the session identifier of every hello: constants of the system, which the
// servers of the imitation exchange never check.
constexpr uint8_t kClientRandom[32] = {0x5D, 0xBF, 0xEE, 0xF7, 0x3E, 0xB6, 0xCF, 0x7E, 0x59, 0x43, 0x20,
                                       0x52, 0x84, 0x30, 0xE2, 0xE8, 0xB8, 0xDE, 0x6B, 0x9A, 0x55, 0x33,
                                       0x93, 0x7F, 0xEA, 0x8F, 0x18, 0xA4, 0xB4, 0xD8, 0x01, 0xB5};
// Sent whole in the hello; its first kVerifySize bytes are reused as the finished record's verify
// bytes.
constexpr uint8_t kSessionId[32] = {0xAB, 0x01, 0xE4, 0x6E, 0xF4, 0xA6, 0x3E, 0x7F, 0x76, 0x96, 0x10,
                                    0xF1, 0x42, 0x99, 0xB4, 0xAD, 0x2D, 0x01, 0x55, 0x16, 0xA9, 0xAC,
                                    0x08, 0x56, 0xD7, 0xC5, 0x63, 0x80, 0xB7, 0x01, 0xDC, 0x1C};
// The verify bytes of the finished record: the session identifier's first 12.
constexpr size_t kVerifySize = 12;
// Eleven cipher suites by their registered numbers, big-endian.
constexpr uint8_t kCipherSuites[22] = {0x00, 0x04, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x09, 0x00, 0x64, 0x00,
                                       0x62, 0x00, 0x03, 0x00, 0x06, 0x00, 0x13, 0x00, 0x12, 0x00, 0x63};

// The pieces go in one after another: 11 header and version bytes, 32 random, 1 length, 32 session
// identifier, 2 length, 22 suites and 2 compression bytes. That is 11+32+1+32+2+22+2 = 102, which
// is kHelloSize.
std::array<uint8_t, JFakeSslConnectorStage::kHelloSize> makeHello() {
    std::array<uint8_t, JFakeSslConnectorStage::kHelloSize> hello{};
    uint8_t* at = hello.data();
    // Copies a few literal bytes at the write position and moves the position past them.
    const auto put = [&at](std::initializer_list<uint8_t> bytes) {
        at = std::copy(bytes.begin(), bytes.end(), at);
    };
    // Record header (97 bytes follow), then the ClientHello header (93 bytes follow).
    put({kHandshakeRecord, kVersionMajor, kVersionMinor, 0x00, 0x61, 0x01, 0x00, 0x00, 0x5D, kVersionMajor,
         kVersionMinor});
    at = std::copy(std::begin(kClientRandom), std::end(kClientRandom), at);
    // The one-byte length, 32, placed ahead of the session identifier.
    put({sizeof(kSessionId)});
    at = std::copy(std::begin(kSessionId), std::end(kSessionId), at);
    // The suite list's two-byte big-endian length, 22.
    put({0x00, sizeof(kCipherSuites)});
    at = std::copy(std::begin(kCipherSuites), std::end(kCipherSuites), at);
    // One compression method: none.
    put({0x01, 0x00});
    // Guards the arithmetic above: if any piece's size changes without kHelloSize, the bytes no
    // longer fill the array exactly.
    QD_REQUIRE(at == hello.data() + hello.size());
    return hello;
}

// The 9 header bytes plus the 12 verify bytes give 21, which is kFinishedSize. The array's size is
// fixed, so nothing needs checking at the end.
std::array<uint8_t, JFakeSslConnectorStage::kFinishedSize> makeFinished() {
    std::array<uint8_t, JFakeSslConnectorStage::kFinishedSize> finished{};
    // Record header (16 bytes follow), then the Finished header (12 bytes follow).
    const uint8_t header[] = {kHandshakeRecord, kVersionMajor, kVersionMinor, 0x00, 0x10, 0x14, 0x00, 0x00,
                              kVerifySize};
    uint8_t* at = std::copy(std::begin(header), std::end(header), finished.data());
    std::copy(kSessionId, kSessionId + kVerifySize, at);
    return finished;
}

}  // namespace

// A function-local static: built on the first call and returned by reference, so every hello sent
// and every test compares against the same bytes.
const std::array<uint8_t, JFakeSslConnectorStage::kHelloSize>& JFakeSslConnectorStage::clientHello() {
    static const std::array<uint8_t, kHelloSize> hello = makeHello();
    return hello;
}

const std::array<uint8_t, JFakeSslConnectorStage::kFinishedSize>& JFakeSslConnectorStage::finishedRecord() {
    static const std::array<uint8_t, kFinishedSize> finished = makeFinished();
    return finished;
}

// record_ starts with kInitialRecordRoom bytes so the header can be read in place before its
// length is known.
JFakeSslConnectorStage::JFakeSslConnectorStage()
    : JConnectorStageBase(kPathBit), record_(kInitialRecordRoom) {}

void JFakeSslConnectorStage::cancel() {
    stopWatching();
}

// The socket argument is not used; reads go to getSocket().
void JFakeSslConnectorStage::handleSocketEvent(const jscheduler::JSocketPtr& /*socket*/, uint32_t events) {
    if ((events & eRead) != 0) {
        readServerHello();
    }
}

// The hello is sent before the read watch starts. received_ is reset only once both steps
// succeeded, so the first event reads from the start of record_.
void JFakeSslConnectorStage::startStage() {
    const std::array<uint8_t, kHelloSize>& hello = clientHello();
    QDResult sent = writeInOnePiece(*getSocket(), hello.data(), hello.size());
    if (sent._isQDResultError()) {
        fail(std::move(sent), "Failed to send SSL client hello message, code=%d");
        return;
    }
    QDResult watched = watchSocket(eRead, this);
    if (watched._isQDResultError()) {
        // The watch failure keeps its own text and only takes the SSL error code.
        watched.setCode(QDNetworkError::eSSLError);
        notifyFailed(std::move(watched));
        return;
    }
    received_ = 0;
}

// Two phases, chosen by received_. Below 5 bytes, it reads only the missing header bytes, so no
// payload byte is taken before the size is known, and it returns if the header is still short. A
// complete header is checked and sets the record's size. Then it reads no more than what the
// record still lacks, so bytes after the record stay in the socket for the filter. Both phases can
// run in one event.
void JFakeSslConnectorStage::readServerHello() {
    if (received_ < kRecordHeaderSize) {
        if (!readInto(kRecordHeaderSize - received_) || received_ < kRecordHeaderSize) {
            return;
        }
        if (record_[0] != kHandshakeRecord || record_[1] != kVersionMajor || record_[2] != kVersionMinor) {
            notifyFailed(QDResult(QDNetworkError::eSSLError, "Bad SSL server hello message", QD_LOCATION));
            return;
        }
        // Big-endian length. For example, bytes 00 04 give 4, and record_ becomes 9 bytes.
        const size_t length = static_cast<size_t>(record_[3]) << 8 | record_[4];
        record_.resize(kRecordHeaderSize + length);
    }
    // A record already whole, such as one of length 0, skips reading and goes straight to finish.
    if (received_ < record_.size() && (!readInto(record_.size() - received_) || received_ < record_.size())) {
        return;
    }
    finish();
}

// Reads at the current fill position. A server that closed reaches the error branch below, which
// is how the 2014 in the failure line arises.
bool JFakeSslConnectorStage::readInto(size_t count) {
    uint64_t got = 0;
    QDResult read = getSocket()->read(record_.data() + received_, count, &got);
    // A readiness event with nothing to read after all: the bytes come with a later one.
    if (read.getCode() == QDError::eTimeout) {
        return false;
    }
    if (read.getCode() != QDError::eNoError) {
        fail(std::move(read), "Failed to read SSL server hello message, code=%d");
        return false;
    }
    received_ += static_cast<size_t>(got);
    return true;
}

void JFakeSslConnectorStage::finish() {
    // Stopped first, so no further read event reaches the stage once the record is complete; any
    // later bytes are left to the filter.
    stopWatching();
    const std::array<uint8_t, kFinishedSize>& finished = finishedRecord();
    QDResult sent = writeInOnePiece(*getSocket(), finished.data(), finished.size());
    if (sent._isQDResultError()) {
        fail(std::move(sent), "Failed to send SSL handshake complete message, code=%d");
        return;
    }
    const std::shared_ptr<JSocketFilterFakeSSL> filter(new (std::nothrow) JSocketFilterFakeSSL());
    if (filter == nullptr) {
        notifyFailed(QD_ERROR_RETURNED(QDError::eNoMemory));
        return;
    }
    // The filter's state is prepared before it goes on the socket, and completion is signalled
    // only after the push, so the next stage already writes through it.
    filter->resetInputState();
    filter->initOutputBuffer();
    getSocket()->pushFilter(filter);
    notifyCompleted();
}

// The line's %d is filled with the cause's code, as in "code=2014".
void JFakeSslConnectorStage::fail(QDResult cause, const char* line) {
    notifyFailed(withStageLine(std::move(cause), QDNetworkError::eSSLError, line));
}

}  // namespace sockets::jinet
