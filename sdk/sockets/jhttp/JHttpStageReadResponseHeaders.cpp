/*
 * Reads a response head from the connection's buffered input, one line at a time, into response_.
 * handleReadable takes whole lines with takeLine, adds their bytes to the cap count and hands each
 * one to parseLine. parseLine moves the state from status line to header lines to complete. A
 * complete interim head is cleared by restartHead and reading goes on in the same call. A final
 * head gets the connection and goes to the listener before the host hears completed, and reset
 * readies the stage for the next exchange.
 */
#include "sockets/jhttp/JHttpStageReadResponseHeaders.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

void JHttpStageReadResponseHeaders::handleReadable() {
    // Held by value, so the pointer stays valid through the listener and notification calls below
    // even if socket_ is reset meanwhile.
    const JSocketPtr socket = getSocket();
    bool progressed = false;
    for (;;) {
        // The line is parsed where the socket holds it, and copied only into the fields it fills.
        const uint8_t* line = nullptr;
        uint64_t consumed = 0;
        uint64_t length = 0;
        // eTimeout means no complete line is buffered yet; consumed counts the bytes taken, line
        // end included, and is added before any check, so the cap sees every byte.
        const QDResult read = socket->takeLine(kMaxLineLength, line, length, consumed, nullptr);
        headBytes_ += consumed;
        if (read.getCode() == QDError::eTimeout) {
            // The time-out is re-armed only when this call took at least one line; a readable
            // event that brought only part of a line leaves it running.
            if (progressed) {
                rearmInactivityTimer();
            }
            return;
        }
        if (read.getCode() != QDError::eNoError) {
            notifyFailed(QDResult(read, QDNetworkError::eHTTPError,
                                  "Failed to read HTTP response line from the socket", QD_LOCATION));
            return;
        }
        // Checked after a line is taken whole: a head of 262145 bytes fails on its last line,
        // while one of exactly 262144 completes.
        if (headBytes_ > kMaxHeadBytes) {
            const QDResult tooLong(QDNetworkError::eHTTPError, "HTTP response head longer than 256 KiB",
                                   QD_LOCATION);
            notifyFailed(QDResult(tooLong, "Failed to read HTTP response line from the socket", QD_LOCATION));
            return;
        }
        progressed = true;
        const QDResult parsed = parseLine(reinterpret_cast<const char*>(line), static_cast<size_t>(length));
        if (parsed._isQDResultError()) {
            notifyFailed(parsed);
            return;
        }
        // The head is not over yet: take the next buffered line.
        if (state_ != eComplete) {
            continue;
        }
        // Handled in the same call, so several heads sent together are all read; headBytes_ is not
        // cleared, so interim heads count toward the cap.
        if (isInterimResponse()) {
            restartHead();
            continue;
        }
        response_.keepFraming();
        // The connection is set only for a complete final head, so a failed stage's response never
        // holds it; the listener hears before the host does.
        response_.setSocket(socket);
        if (IHttpResponseListener* listener = getResponseListener()) {
            listener->handleResponse(response_);
        }
        notifyCompleted();
        return;
    }
}

void JHttpStageReadResponseHeaders::reset() {
    JHttpStageReadBase::reset();
    // Assigning a fresh response_ keeps its address, which parser_ points at, but drops any HEAD
    // marking from setRequest, so the request must be set again for the next exchange.
    state_ = eStatusLine;
    emptyLineSkipped_ = false;
    response_ = JHttpResponse();
    headBytes_ = 0;
}

QDResult JHttpStageReadResponseHeaders::parseLine(const char* line, size_t length) {
    if (state_ == eStatusLine) {
        // Only the first empty line before a status line is skipped; a second one goes to
        // parseStatusLine and fails as a malformed status line.
        if (length == 0 && !emptyLineSkipped_) {
            emptyLineSkipped_ = true;
            return QDError::eNoError;
        }
        // Set before parsing; a malformed status line fails the stage anyway, so the state is not
        // used again.
        state_ = eHeaderLines;
        const QDResult parsed = parser_.parseStatusLine(line, length);
        if (parsed._isQDResultError()) {
            return QDResult(parsed, "Failed to parse HTTP response line", QD_LOCATION);
        }
        return QDError::eNoError;
    }
    const QDResult parsed = parser_.parseHeaderLine(line, length);
    // eEnd from the header parser is the empty line that ends the head.
    if (parsed.getCode() == QDError::eEnd) {
        state_ = eComplete;
        return QDError::eNoError;
    }
    if (parsed.getCode() != QDError::eNoError) {
        return QDResult(parsed, QDNetworkError::eHTTPError, "Failed to parse HTTP header line", QD_LOCATION);
    }
    return QDError::eNoError;
}

bool JHttpStageReadResponseHeaders::isInterimResponse() const {
    const uint32_t status = response_.getStatusCode();
    // For example 100, 102 and 199 are dropped, while 101 and 204 end the head.
    return status >= 100 && status <= 199 && status != 101;
}

void JHttpStageReadResponseHeaders::restartHead() {
    state_ = eStatusLine;
    emptyLineSkipped_ = false;
    // Only the status line and headers are cleared; the rest of response_, such as the HEAD
    // marking, carries over to the final head.
    response_.setStatusLine(0, QDString(), QDString());
    response_.getHeaders().clear();
}

}  // namespace sockets::jhttp
