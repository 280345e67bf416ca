/*
 * Drives the client side of a TLS handshake over a connected socket. startStage sends the flight
 * the connection makes from no input. Each readable event feeds freshly read bytes to the
 * connection, whose answer flights queue in unsent_ and go out as far as the socket takes them.
 * Writable events send the rest. Once the handshake is done and the queue is empty, finish wraps
 * the socket in the TLS filter, passing on any plain data and state decoded from records that came
 * with the last handshake bytes.
 */
#include "sockets/jinet/connect/JSslConnectorStage.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/JSocketFilterSSL.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

namespace {

// The answers of a handshake step that let it go on: done, or more bytes needed.
bool isHandshakeProgress(const QDResult& step) {
    return step.getCode() == QDError::eNoError || step.getCode() == QDError::eIncomplete;
}

}  // namespace

JSslConnectorStage::JSslConnectorStage(std::shared_ptr<linksec::IConnection> connection)
    : JConnectorStageBase(kPathBit), connection_(std::move(connection)), input_(kReadSize) {
    QD_REQUIRE(connection_ != nullptr);
}

void JSslConnectorStage::cancel() {
    JConnectorStageBase::cancel();
    stopWatching();
}

void JSslConnectorStage::startStage() {
    // An empty input asks the connection for its opening flight, the client hello.
    const QDMemBlock nothing;
    QDMemReader received(nothing);
    QDMemBlock hello;
    QDMemWriter toSend(hello);
    QDResult step = connection_->handshake(received, toSend);
    if (!isHandshakeProgress(step)) {
        failWith(std::move(step), "Failed to construct initial SSL client hello message, code=%d");
        return;
    }
    QDResult sent = sendFlight(hello);
    if (sent._isQDResultError()) {
        failWith(std::move(sent), "Failed to send initial SSL client hello message, code=%d");
        return;
    }
    // watch reports its own failure through failWith, so its result is not needed here.
    static_cast<void>(watch());
}

void JSslConnectorStage::handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& /*socket*/,
                                           uint32_t events) {
    // Writes are handled before reads, so a pending flight leaves before the peer's next bytes are
    // stepped on.
    if ((events & eWrite) != 0 && unsent_.getSize() > 0) {
        QDResult sent = flushFlight();
        if (sent._isQDResultError()) {
            failWith(std::move(sent), "Failed to send SSL handshake message, code=%d");
            return;
        }
        // Only once the queue is empty does the stage complete or re-watch without eWrite. A
        // flight still partly unsent keeps the write watch already set.
        if (unsent_.getSize() == 0) {
            if (handshakeDone_) {
                finish();
                return;
            }
            if (!watch()) {
                return;
            }
        }
    }
    // After the handshake, bytes on the socket are left for the TLS filter rather than fed to
    // another step.
    if ((events & eRead) != 0 && !handshakeDone_) {
        onReadable();
    }
}

void JSslConnectorStage::onReadable() {
    for (;;) {
        // The store is grown back to full size before each read, because the previous pass shrank
        // it to the bytes it got.
        const QDResultCode sized = input_.setSize(kReadSize);
        QD_REQUIRE(sized == QDError::eNoError);
        uint64_t count = 0;
        QDResult read = getSocket()->read(input_.getData(), kReadSize, &count);
        const QDResultCode kept = input_.setSize(static_cast<size_t>(count));
        QD_REQUIRE(kept == QDError::eNoError);
        // eTimeout is a read that found nothing ready, not a failure; it goes on with count 0.
        if (read.getCode() != QDError::eNoError && read.getCode() != QDError::eTimeout) {
            failWith(std::move(read), "Failed to read SSL response, code=%d");
            return;
        }
        // Nothing came: the socket has no more bytes now, and a step over none would do nothing.
        if (count == 0 || !handshakeStep()) {
            return;
        }
    }
}

bool JSslConnectorStage::handshakeStep() {
    QDMemReader received(input_);
    QDMemBlock flight;
    QDMemWriter toSend(flight);
    QDResult step = connection_->handshake(received, toSend);
    if (!isHandshakeProgress(step)) {
        notifyFailed(std::move(step));
        return false;
    }
    if (flight.getSize() > 0) {
        QDResult sent = sendFlight(flight);
        if (sent._isQDResultError()) {
            failWith(std::move(sent), "Failed to send SSL handshake message, code=%d");
            return false;
        }
    }
    // eNoError means the handshake is complete, and any bytes still in received came after the
    // server's last handshake record.
    if (step.getCode() == QDError::eNoError) {
        QDMemBlock own;
        QDMemWriter ownWriter(own);
        const QDResultCode decoded = decodeTrailingRecords(received, ownWriter);
        // Behind the last flight, before anything the filter sends, also ahead of a failure.
        if (own.getSize() > 0) {
            wroteByItselfEarly_ = true;
            QDResult sent = sendFlight(own);
            if (sent._isQDResultError()) {
                failWith(std::move(sent), "Failed to send SSL handshake message, code=%d");
                return false;
            }
        }
        // Records written while decoding go out first, even when decoding then fails. eEnd is the
        // peer's close notification, not a failure here.
        if (decoded != QDError::eNoError && decoded != QDError::eEnd) {
            notifyFailed(QD_ERROR_RETURNED(decoded));
            return false;
        }
        peerClosedEarly_ = decoded == QDError::eEnd;
        handshakeDone_ = true;
        if (unsent_.getSize() > 0) {
            static_cast<void>(watch());
        } else {
            finish();
        }
        // false tells onReadable to stop reading, since no further handshake step will come.
        return false;
    }
    // A step that wants more input must have consumed all it was given. Leftover bytes would be
    // overwritten by the next read into input_.
    if (received.getRemaining() > 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "JSslConnectorStage: Unexpected data left unread after incomplete SSL handshake");
        notifyFailed(QDResult(QDError::eUnexpected,
                              "Unexpected data left unread after incomplete SSL handshake", QD_LOCATION));
        return false;
    }
    // A flight that did not go out whole needs the socket's writability too.
    return unsent_.getSize() == 0 || watch();
}

QDResultCode JSslConnectorStage::decodeTrailingRecords(QDMemReader& trailing, QDMemWriter& toSend) {
    // With nothing after the last handshake record, the connection is not asked to process
    // anything and earlyPlain_ stays empty.
    if (trailing.getRemaining() == 0) {
        return QDError::eNoError;
    }
    QDMemWriter plain(earlyPlain_);
    return connection_->process(trailing, plain, toSend);
}

QDResult JSslConnectorStage::sendFlight(const QDMemBlock& flight) {
    // The writer starts at the current end, so the flight is appended behind bytes still unsent
    // from an earlier one.
    QDMemWriter queue(unsent_, unsent_.getSize());
    QD_RETURN_IF_ERROR(queue.writeBytes(flight.getData(), flight.getSize()));
    QD_RETURN_IF_ERROR(flushFlight());
    return QDError::eNoError;
}

QDResult JSslConnectorStage::flushFlight() {
    // unsentOffset_ marks how far the queue has gone out. With 300 bytes queued and a write taking
    // 200, the offset becomes 200 and the next pass offers the last 100.
    while (unsentOffset_ < unsent_.getSize()) {
        uint64_t written = 0;
        const QDResult result = getSocket()->write(unsent_.getData() + unsentOffset_,
                                                   unsent_.getSize() - unsentOffset_, &written);
        unsentOffset_ += static_cast<size_t>(written);
        // eTimeout or a zero-byte success means the socket is full for now. The queue and offset
        // stay for the next writable event.
        if (result.getCode() == QDError::eTimeout ||
            (result.getCode() == QDError::eNoError && written == 0)) {
            return QDError::eNoError;
        }
        if (result._isQDResultError()) {
            return result;
        }
    }
    unsentOffset_ = 0;
    const QDResultCode emptied = unsent_.setSize(0);
    QD_REQUIRE(emptied == QDError::eNoError);
    return QDError::eNoError;
}

bool JSslConnectorStage::watch() {
    // With the handshake done and 100 bytes unsent, only eWrite is watched. With nothing unsent
    // during the handshake, only eRead is.
    const uint32_t events =
        (handshakeDone_ ? 0u : uint32_t{eRead}) | (unsent_.getSize() > 0 ? uint32_t{eWrite} : 0u);
    QDResult watched = watchSocket(events, this);
    if (watched._isQDResultError()) {
        failWith(std::move(watched), "Failed to start monitoring socket during SSL handshake, code=%d");
        return false;
    }
    return true;
}

void JSslConnectorStage::finish() {
    QDMemReader early(earlyPlain_);
    jscheduler::JSocketFilterPtr filter;
    const QDResult made = JSocketFilterSSL::create(connection_, early, filter);
    if (made._isQDResultError()) {
        notifyFailed(QD_ERROR_RETURNED(made));
        return;
    }
    if (peerClosedEarly_) {
        static_cast<JSocketFilterSSL&>(*filter).markPeerClosed();
    }
    if (wroteByItselfEarly_) {
        static_cast<JSocketFilterSSL&>(*filter).markWroteByItself();
    }
    // The filter goes on before completion is reported, so the stages after this one already
    // exchange plain data.
    getSocket()->pushFilter(filter);
    notifyCompleted();
}

void JSslConnectorStage::failWith(QDResult cause, const char* line) {
    // Socket and setup failures of this stage are reported as eSSLError with their own line.
    // Handshake refusals go to notifyFailed unchanged instead.
    notifyFailed(withStageLine(std::move(cause), QDNetworkError::eSSLError, line));
}

}  // namespace sockets::jinet
