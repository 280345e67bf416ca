#include "sockets/jhttp/JHttpStageReadBodyBase.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace sockets::jhttp {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the last coding of a Transfer-Encoding list is "chunked", compared without case (RFC 9112
// section 6.1: only the final coding frames the message).
bool isFinalCodingChunked(const QDString& codings) {
    const char* text = codings.c_str();
    const char* comma = std::strrchr(text, ',');
    const char* begin = comma != nullptr ? comma + 1 : text;
    const char* end = text + std::strlen(text);
    while (begin < end && isBlank(*begin)) {
        ++begin;
    }
    while (end > begin && isBlank(end[-1])) {
        --end;
    }
    static constexpr char kChunked[] = "chunked";
    const size_t length = sizeof kChunked - 1;
    return static_cast<size_t>(end - begin) == length && strncasecmp(begin, kChunked, length) == 0;
}

// Responses that never carry a body, whatever their fields say (RFC 9112 section 6.3): the
// informational ones, 204 No Content and 304 Not Modified.
bool isBodilessStatus(uint32_t status) {
    return (status >= 100 && status <= 199) || status == 204 || status == 304;
}

}  // namespace

void JHttpStageReadBodyBase::releaseSocket() {
    forgetSocket();
    chunkedReader_.reset();
}

void JHttpStageReadBodyBase::start(IScheduler* scheduler) {
    if (isEmptyBody()) {
        completeAtOnce(scheduler);
        return;
    }
    JHttpStageReadBase::start(scheduler);
}

void JHttpStageReadBodyBase::handleSocketConnected(const JSocketPtr& socket) {
    if (chunked_ && socket != nullptr && !isCancelled()) {
        try {
            chunkedReader_ = std::make_shared<JHttpChunkedResponseReader>(socket);
        } catch (const std::bad_alloc&) {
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
    lengthKnown_ = false;
    chunked_ = false;
    contentLength_ = 0;
    bytesRead_ = 0;
    if (response.isHeadResponse() || isBodilessStatus(response.getStatusCode())) {
        lengthKnown_ = true;
    } else {
        const JHttpHeaderInterpreter headers(response.getHeaders());
        std::vector<QDString> codings;
        if (headers.getHeaderValues("Transfer-Encoding", codings)) {
            chunked_ = isFinalCodingChunked(codings.back());
        }
        if (!chunked_) {
            uint64_t length = 0;
            if (headers.getContentLength(length).getCode() == QDError::eNoError) {
                lengthKnown_ = true;
                contentLength_ = length;
            } else if (response.getStatusCode() == 205) {
                lengthKnown_ = true;
            }
        }
    }
    if (IHttpResponseListener* listener = getResponseListener()) {
        listener->handleResponse(response);
    }
}

void JHttpStageReadBodyBase::completeAtOnce(IScheduler* scheduler) {
    scheduler_ = scheduler;
    JStageBase::notifyStarted();
    JStageBase::notifyCompleted();
}

void JHttpStageReadBodyBase::passTrailersOn() {
    if (chunkedListener_ != nullptr) {
        chunkedListener_->handleTrailers(chunkedReader_->getTrailers());
    }
}

QDResult JHttpStageReadBodyBase::httpFailure(const QDResult& cause, const char* line) const {
    return QDResult(cause, QDNetworkError::eHTTPError, line, QD_LOCATION);
}

}  // namespace sockets::jhttp
