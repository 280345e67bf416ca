#include "comm/http/HttpResponseBodyPushSubmitter.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

namespace comm::http {

QDResult HttpResponseBodyPushSubmitter::initialize(
    const sockets::jscheduler::IAsyncBufferWriterPtr& writer,
    std::weak_ptr<IHttpResponseBodyPushListener> pushListener) {
    pushListener_ = std::move(pushListener);
    try {
        streamSubmitter_ = std::make_shared<sockets::jscheduler::JAsyncBufferedInputStreamSubmitter>(
            std::weak_ptr<sockets::jscheduler::IAsyncStoreWriterListener>(shared_from_this()));
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(streamSubmitter_->initialize(writer, kBufferCount, kBufferSize));
    return QDError::eNoError;
}

void HttpResponseBodyPushSubmitter::start(sockets::jscheduler::IScheduler* scheduler,
                                          sockets::jhttp::IHttpBodyReader* bodySource) {
    streamSubmitter_->setScheduler(scheduler);
    bodySource_ = bodySource;
    bytesRead_ = 0;
    bytesWritten_ = 0;
    endOfBody_ = false;
    finished_ = false;
    streamSubmitter_->start();
}

void HttpResponseBodyPushSubmitter::pumpAll() {
    // The listener may let go of the submitter when a failed submission ends the push.
    const auto self = shared_from_this();
    while (!finished_ && pump()) {
    }
    streamSubmitter_->wakeWorker();
}

void HttpResponseBodyPushSubmitter::noteEndOfBody() {
    const auto self = shared_from_this();
    endOfBody_ = true;
    checkCompletion();
}

void HttpResponseBodyPushSubmitter::stop() {
    streamSubmitter_->stop();
}

void HttpResponseBodyPushSubmitter::handleBytesWritten(uint64_t count) {
    const auto self = shared_from_this();
    bytesWritten_ += count;
    if (endOfBody_) {
        checkCompletion();
    } else {
        pumpAll();
    }
}

void HttpResponseBodyPushSubmitter::handleWriteFailed(const QDResult& result) {
    if (finished_) {
        return;
    }
    const auto self = shared_from_this();
    finished_ = true;
    stop();
    if (const auto listener = pushListener_.lock()) {
        listener->onPushFailure(result);
    }
}

bool HttpResponseBodyPushSubmitter::pump() {
    sockets::jscheduler::JAsyncBufferPtr buffer;
    if (!streamSubmitter_->acquireBuffer(buffer)) {
        // Resumed when the worker gives a buffer back.
        return false;
    }
    const uint64_t capacity = buffer->getCapacity();
    uint64_t got = 0;
    // Only the bytes delivered count: the body's end and failures reach the request from its host.
    (void)bodySource_->readBody(buffer->getData(), capacity, &got);
    if (got == 0) {
        // Resumed by the next report of available data.
        streamSubmitter_->releaseBuffer(buffer);
        return false;
    }
    buffer->setDataLength(got);
    // The worker is woken by the run's second buffer at the latest, or at its end.
    const QDResult submitted = streamSubmitter_->submitBuffer(
        buffer, sockets::jscheduler::JAsyncBufferedInputStreamSubmitter::Wake::kDeferred);
    if (submitted._isQDResultError()) {
        handleWriteFailed(QD_ERROR_RETURNED(submitted));
        return false;
    }
    bytesRead_ += got;
    return got == capacity;
}

void HttpResponseBodyPushSubmitter::checkCompletion() {
    if (finished_) {
        return;
    }
    if (bytesRead_ != bytesWritten_) {
        // The rest is heard of once the worker has written it.
        streamSubmitter_->awaitWritten();
        return;
    }
    finished_ = true;
    stop();
    if (const auto listener = pushListener_.lock()) {
        listener->onPushComplete();
    }
}

}  // namespace comm::http
