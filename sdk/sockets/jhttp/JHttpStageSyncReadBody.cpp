/*
 * Reads a response body into a memory block shared with the coordinator. start first sizes the
 * block from the framing the base derived from the head, and ends the stage at once when that
 * fails. Each readable notification picks one of three read loops by framing. A loop reads
 * straight into the block at bytesRead_ until the socket has nothing more, ending either in
 * complete, which trims the block to the bytes read and reports success, or in fail, which trims
 * the same way and reports the error.
 */
#include "sockets/jhttp/JHttpStageSyncReadBody.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

// Shared by sizeBlock and makeRoom, so both limits report the same code and text.
QDResult bodyTooBig() {
    return QDResult(QDError::eTooMany, "HTTP response body too big", QD_LOCATION);
}

}  // namespace

JHttpStageSyncReadBody::JHttpStageSyncReadBody(std::shared_ptr<QDMemBlock> body) : body_(std::move(body)) {
    // Checked once here; every other method dereferences body_ without a check.
    QD_REQUIRE(body_ != nullptr);
}

void JHttpStageSyncReadBody::start(IScheduler* scheduler) {
    const QDResult sized = sizeBlock();
    if (sized._isQDResultError()) {
        // The stage ends through endAtOnce instead of the base start, so no read is ever armed.
        endAtOnce(scheduler, sized);
        return;
    }
    JHttpStageReadBodyBase::start(scheduler);
}

void JHttpStageSyncReadBody::handleResponse(const JHttpResponse& response) {
    JHttpStageReadBodyBase::handleResponse(response);
    // Nothing of this body is read yet; a head that failed (a status a coordinator refused) leaves
    // the block so, rather than sized for a body that never comes.
    qdReportResultIfError(QDLogLevel::eWarning, body_->setSize(0), QD_LOCATION);
}

QDResult JHttpStageSyncReadBody::sizeBlock() {
    // For example, a Content-Length of 2 MiB fails here and leaves the block untouched.
    if (isLengthKnown() && getContentLength() > kMaxBodySize) {
        return bodyTooBig();
    }
    // With no known length the block starts empty, and makeRoom grows it before each read.
    const QDResultCode code = body_->setSize(isLengthKnown() ? getContentLength() : 0);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

void JHttpStageSyncReadBody::handleReadable() {
    // Chunked is tested first, so a chunked body goes to the chunked reader even when a length is
    // also known.
    if (isChunked()) {
        readChunked();
    } else if (!isLengthKnown()) {
        readUntilClose();
    } else {
        readContentLength();
    }
}

void JHttpStageSyncReadBody::readContentLength() {
    const uint64_t length = getContentLength();
    // Asks only for the bytes still missing, so nothing past the body is taken from the socket.
    // For example, with length 10 and 4 bytes already read, up to 6 bytes are read into offset 4.
    while (bytesRead_ < length) {
        uint64_t got = 0;
        const QDResult result = getSocket()->read(body_->getData() + bytesRead_, length - bytesRead_, &got);
        bytesRead_ += got;
        // Nothing more for now. bytesRead_ keeps the progress, so the next readable call resumes
        // at the same place.
        if (result.getCode() == QDError::eTimeout || (result.getCode() == QDError::eNoError && got == 0)) {
            return;
        }
        if (result.getCode() != QDError::eNoError) {
            // A body cut short is no body: whatever uses it (a proxy script) must not run a part.
            fail(httpFailure(result, kReadFailed));
            return;
        }
        rearmInactivityTimer();
    }
    // Also reached on the first call when the Content-Length is 0.
    complete();
}

void JHttpStageSyncReadBody::readUntilClose() {
    // The read size is the free space between bytesRead_ and the block's current size.
    while (makeRoom()) {
        uint64_t got = 0;
        const QDResult result =
            getSocket()->read(body_->getData() + bytesRead_, body_->getSize() - bytesRead_, &got);
        bytesRead_ += got;
        switch (result.getCode()) {
            case QDError::eNoError:
                if (got == 0) {
                    return;
                }
                rearmInactivityTimer();
                break;
            // The peer closing the connection marks the end of a close-framed body.
            case QDError::eEnd:
                complete();
                return;
            case QDError::eTimeout:
                return;
            default:
                fail(httpFailure(result, kReadFailed));
                return;
        }
    }
}

void JHttpStageSyncReadBody::readChunked() {
    while (makeRoom()) {
        uint64_t got = 0;
        bool done = false;
        // The chunked reader writes only payload bytes into the block and sets done after the last
        // chunk.
        const QDResult result = getChunkedReader().read(body_->getData() + bytesRead_,
                                                        body_->getSize() - bytesRead_, &got, &done);
        bytesRead_ += got;
        // Any progress re-arms the timer, even when the same call also reports an error.
        if (got != 0) {
            rearmInactivityTimer();
        }
        if (result.getCode() == QDError::eTimeout) {
            return;
        }
        if (result.getCode() != QDError::eNoError) {
            fail(httpFailure(result, kReadFailed));
            return;
        }
        if (done) {
            // The trailers are passed on before the stage completes.
            passTrailersOn();
            complete();
            return;
        }
    }
}

bool JHttpStageSyncReadBody::makeRoom() {
    const QDResult grown = JHttpUtil::growBuffer(*body_, bytesRead_);
    if (grown._isQDResultError()) {
        fail(QD_ERROR_RETURNED(grown));
        return false;
    }
    // Growth that left no free space means the limit is reached. This path calls notifyFailed, not
    // fail, so the block is not trimmed.
    if (body_->getSize() == bytesRead_) {
        notifyFailed(bodyTooBig());
        return false;
    }
    return true;
}

void JHttpStageSyncReadBody::complete() {
    // Trims the grown block to the bytes actually read; for a Content-Length body the size already
    // matches.
    const QDResultCode code = body_->setSize(bytesRead_);
    if (code != QDError::eNoError) {
        // A failed resize fails the stage before markBodyRead, so the body is never marked as
        // read.
        notifyFailed(QD_ERROR_RETURNED(code));
        return;
    }
    markBodyRead();
    notifyCompleted();
}

void JHttpStageSyncReadBody::fail(const QDResult& result) {
    // The failure itself is what the host must hear; a block that cannot shrink only keeps its size.
    qdReportResultIfError(QDLogLevel::eWarning, body_->setSize(bytesRead_), QD_LOCATION);
    notifyFailed(result);
}

}  // namespace sockets::jhttp
