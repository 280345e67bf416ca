/*
 * Carries out the steps every body stage shares. A new head drops what the stage held of the last
 * body, resets the byte count and framing, derives the framing and is passed on. Start then ends
 * at once for a head without framing or with an empty body, and otherwise asks for the connection
 * as every read stage does. When the connection arrives, a chunked body gets its decoder before
 * the connection is watched.
 */
#include "sockets/jhttp/JHttpStageReadBodyBase.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

void JHttpStageReadBodyBase::releaseSocket() {
    // Watching stops first, then the kept head forgets its connection and the chunked decoder
    // goes, so nothing of an earlier body is read from afterwards.
    forgetSocket();
    head_.setSocket(nullptr);
    chunkedReader_.reset();
}

void JHttpStageReadBodyBase::start(IScheduler* scheduler) {
    // A head whose framing could not be derived ends the stage here, so the connection is never
    // asked for.
    if (framingFailure_._isQDResultError()) {
        endAtOnce(scheduler, httpFailure(framingFailure_, kBadFraming));
        return;
    }
    if (isEmptyBody()) {
        endAtOnce(scheduler, QDError::eNoError);
        return;
    }
    JHttpStageReadBase::start(scheduler);
}

void JHttpStageReadBodyBase::handleSocketConnected(const JSocketPtr& socket) {
    // The decoder must exist before the base watches the connection, because the base may call
    // handleReadable at once when input is already buffered, and a chunked read goes through this
    // reader.
    if (isChunked() && socket != nullptr && !isCancelled()) {
        try {
            chunkedReader_ = std::make_shared<JHttpChunkedResponseReader>(socket);
        } catch (const std::bad_alloc&) {
            // On allocation failure the stage fails without ever keeping or watching the
            // connection.
            notifyFailed(QD_ERROR_RETURNED(QDError::eNoMemory));
            return;
        }
    }
    JHttpStageReadBase::handleSocketConnected(socket);
}

void JHttpStageReadBodyBase::handleResponse(const JHttpResponse& response) {
    // A new body: nothing of an earlier one is read from (its decoder is done); the connection is
    // asked for again when the stage starts.
    releaseSocket();
    head_ = response;
    bytesRead_ = 0;
    // Cleared first, so a head whose framing cannot be derived does not keep the previous head's
    // framing.
    framing_ = JHttpBodyFraming();
    framingFailure_ = JHttpBodyFraming::derive(response, framing_);
    if (IHttpResponseListener* listener = getResponseListener()) {
        listener->handleResponse(response);
    }
}

void JHttpStageReadBodyBase::endAtOnce(IScheduler* scheduler, const QDResult& outcome) {
    scheduler_ = scheduler;
    JStageBase::notifyStarted();
    if (outcome._isQDResultError()) {
        JStageBase::notifyFailed(outcome);
    } else {
        JStageBase::notifyCompleted();
    }
}

void JHttpStageReadBodyBase::passTrailersOn() {
    if (chunkedListener_ != nullptr) {
        // Expects a chunked body whose reader was made in handleSocketConnected and not yet
        // released, since the reader is dereferenced without a check.
        chunkedListener_->handleTrailers(chunkedReader_->getTrailers());
    }
}

QDResult JHttpStageReadBodyBase::httpFailure(const QDResult& cause, const char* line) const {
    return QDResult(cause, QDNetworkError::eHTTPError, line, QD_LOCATION);
}

}  // namespace sockets::jhttp
