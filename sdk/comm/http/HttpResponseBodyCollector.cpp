/*
 * Implements the collector. begin sizes the block: zero for a HEAD, the looked-up length, or, when
 * the lookup reports not found, 4096 capped at limit + 1. readAvailable reads straight into the
 * block's free room and grows the block only for an unknown length. finish trims such a block to
 * the bytes read.
 */
#include "comm/http/HttpResponseBodyCollector.h"

#include <algorithm>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace comm::http {

namespace {

QDResult bodyTooBig() {
    return QDResult(QDError::eTooMany, "HTTP response body too big", QD_LOCATION);
}

}  // namespace

HttpResponseBodyCollector::HttpResponseBodyCollector(uint64_t limitBytes)
    : limit_(limitBytes), body_(std::make_shared<QDMemStore>()) {}

QDResult HttpResponseBodyCollector::begin(bool isHead, const HttpResponse& response,
                                          sockets::jhttp::IHttpBodyReader* reader) {
    reader_ = reader;
    if (isHead) {
        sizeKnown_ = true;
        return QDResult(body_->setCapacity(0));
    }
    uint64_t length = 0;
    const QDResult lookedUp = sockets::jhttp::JHttpUtil::getContentLength(response.headers, length);
    uint64_t capacity = length;
    if (lookedUp.getCode() == QDError::eNotFound) {
        sizeKnown_ = false;
        capacity = std::min(kInitialCapacity, limit_ + 1);
    } else if (lookedUp._isQDResultError()) {
        return QD_ERROR_RETURNED(lookedUp);
    } else if (length > limit_) {
        return bodyTooBig();
    } else {
        sizeKnown_ = true;
    }
    if (body_->setCapacity(static_cast<size_t>(capacity)) != QDError::eNoError) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDResult HttpResponseBodyCollector::readAvailable() {
    QD_CHECK_STATE(reader_ != nullptr);
    for (;;) {
        // Only an unknown length grows; a known length's block is full exactly when the announced
        // bytes are in.
        if (!sizeKnown_ && body_->getSize() == body_->getCapacity()) {
            QD_RETURN_IF_ERROR(grow());
        }
        const size_t size = body_->getSize();
        const size_t room = body_->getCapacity() - size;
        // Reached with a known length once every announced byte is in; later calls read nothing.
        if (room == 0) {
            return QDError::eNoError;
        }
        uint64_t got = 0;
        // A failed read ends the body stage, which then reports the exchange's failure itself.
        (void)reader_->readBody(body_->getData() + size, room, &got);
        // got is clamped to room, so a reader that reports more cannot push the size past the
        // block.
        body_->setSize(size + static_cast<size_t>(std::min<uint64_t>(got, room)));
        // A known length takes one read per call. An unknown one keeps reading while each read
        // filled all its room, since more may wait.
        if (sizeKnown_ || got < room) {
            return QDError::eNoError;
        }
    }
}

void HttpResponseBodyCollector::finish() {
    if (!sizeKnown_) {
        (void)body_->setCapacity(body_->getSize());
    }
}

QDResult HttpResponseBodyCollector::grow() {
    const uint64_t capacity = body_->getCapacity();
    // The block may reach one byte beyond the limit: a body that fills it has passed the limit.
    if (capacity > limit_) {
        return bodyTooBig();
    }
    // Limit 5000: the block goes 4096 to 5001, and once those 5001 bytes fill it the check above
    // refuses the body.
    const uint64_t grown = std::min(std::max(capacity * 2, kInitialCapacity), limit_ + 1);
    if (body_->setCapacity(static_cast<size_t>(grown)) != QDError::eNoError) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

}  // namespace comm::http
