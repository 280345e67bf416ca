/*
 * Implements the TLS socket filter. The packet filter base does the buffering and calls a
 * processor, which forwards protect and process to the linksec connection and turns a success that
 * left input unconsumed into a failure. The processor also keeps sticky flags: ended, peer closed,
 * and wrote by itself. The filter reads these through the shared processor_: after the read in
 * which processing ended it shuts the lower read side down once, and it reports partial input once
 * the connection wrote a record on its own.
 */
#include "sockets/jinet/connect/JSocketFilterSSL.h"

#include <sys/socket.h>

#include <cstddef>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

namespace {

// The connection's answer, or 2020 with the error line when it answered success but left some of
// its input (left bytes); a failure leaves bytes behind anyway and keeps its own code.
QDResultCode checkConsumed(QDResultCode code, size_t left, const char* complaint) {
    // A failure passes through even with bytes left, and so does any non-error answer with nothing
    // left; only a non-error answer with leftovers is logged and becomes eUnexpected.
    if (QDResult(code)._isQDResultError() || left == 0) {
        return code;
    }
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s", complaint);
    return QDError::eUnexpected;
}

}  // namespace

JSocketFilterSSL::SslPacketProcessor::SslPacketProcessor(std::shared_ptr<linksec::IConnection> connection)
    : connection_(std::move(connection)) {
    QD_REQUIRE(connection_ != nullptr);
}

QDResultCode JSocketFilterSSL::SslPacketProcessor::protect(const uint8_t* data, uint64_t length,
                                                           QDMemWriter& out) {
    const auto size = static_cast<size_t>(length);
    size_t taken = 0;
    const QDResultCode code = connection_->protectBytes(data, size, out, taken);
    // For example, with 10 bytes given and 7 taken, 3 are left, so the answer becomes eUnexpected
    // with the protect line.
    return checkConsumed(code, size - taken, "LinkSec protect failed to consume all data");
}

QDResultCode JSocketFilterSSL::SslPacketProcessor::process(QDMemReader& received, uint8_t* plain,
                                                           uint64_t length, uint64_t& got,
                                                           QDMemWriter& toSend) {
    got = 0;
    // After markPeerClosed the connection is never asked again; every call answers the end with
    // nothing read.
    if (peerClosed_) {
        return QDError::eEnd;
    }
    const auto room = static_cast<size_t>(length);
    size_t decoded = 0;
    const size_t sendBefore = toSend.getAbsolutePosition();
    const QDResultCode processed = connection_->processInto(received, plain, room, decoded, toSend);
    // A change in toSend's position means the connection wrote a record itself; the flag never
    // clears.
    wroteByItself_ = wroteByItself_ || toSend.getAbsolutePosition() != sendBefore;
    got = decoded;
    // Bytes stay behind legitimately only when their data did not fit.
    const size_t left = decoded < room ? received.getRemaining() : 0;
    const QDResultCode code = checkConsumed(processed, left, "LinkSec process failed to consume all data");
    // Any answer but eNoError, including the end, a failure or the leftover error, marks the
    // processor ended for good.
    ended_ = ended_ || code != QDError::eNoError;
    return code;
}

bool JSocketFilterSSL::SslPacketProcessor::hasBufferedInput() {
    return connection_->hasBufferedInput();
}

void JSocketFilterSSL::SslPacketProcessor::markPeerClosed() {
    peerClosed_ = true;
    ended_ = true;
}

QDResult JSocketFilterSSL::create(const std::shared_ptr<linksec::IConnection>& connection,
                                  QDMemReader& initial, jscheduler::JSocketFilterPtr& out) {
    try {
        // make_shared can throw bad_alloc; catching it turns that into eNoMemory with out
        // untouched.
        out = std::make_shared<JSocketFilterSSL>(connection, initial);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

JSocketFilterSSL::JSocketFilterSSL(const std::shared_ptr<linksec::IConnection>& connection,
                                   QDMemReader& initial)
    : JSocketFilterSSL(std::make_shared<SslPacketProcessor>(connection), initial) {}

QDResult JSocketFilterSSL::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QDResult result = JSocketPacketFilter::read(buffer, length, got);
    // Checked after the base read, so the read whose processing ended the stream triggers it;
    // readShutDown_ keeps the shutdown to a single call.
    if (processor_->hasEnded() && !readShutDown_) {
        readShutDown_ = true;
        getNext()->shutdown(SHUT_RD);
    }
    return result;
}

bool JSocketFilterSSL::hasPartialInput() {
    // A self-written record counts as partial input for as long as the filter lives, even with
    // nothing buffered.
    return processor_->hasWrittenByItself() || JSocketPacketFilter::hasPartialInput();
}

JSocketFilterSSL::JSocketFilterSSL(const std::shared_ptr<SslPacketProcessor>& processor, QDMemReader& initial)
    : JSocketPacketFilter(processor, initial), processor_(processor) {}

}  // namespace sockets::jinet
