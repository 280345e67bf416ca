/*
 * Drops a response body according to how the head frames it: start picks one of three modes, and
 * handleReadable runs the drain for that mode on each readiness report. Both drains read until the
 * socket or decoder has nothing more, then wait for the next report, keeping their count in left_.
 * Both end in handOn. A closed connection also ends in notifyCompleted, so a body that cannot be
 * drained exactly still ends the stage as a success.
 */
#include "sockets/jhttp/JHttpStageDiscardResponseBody.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

// The scratch buffer the dropped bytes pass through: 4 KiB.
constexpr uint64_t kScratchSize = 4096;

constexpr const char* kDiscardFailed = "Failed to read and discard HTTP response body from the socket";

}  // namespace

// Example: with Content-Length 10, a limit of 3 gives eClose because 3 < 10, while a limit of 0 or
// 64 gives eDrainLength with left_ 10. A head with neither framing always gives eClose, whatever
// the limit.
void JHttpStageDiscardResponseBody::start(IScheduler* scheduler) {
    if (isChunked()) {
        mode_ = Mode::eDrainChunked;
        left_ = discardLimit_;
    } else if (!isLengthKnown()) {
        mode_ = Mode::eClose;
    } else {
        const uint64_t length = getContentLength();
        mode_ = discardLimit_ != 0 && discardLimit_ < length ? Mode::eClose : Mode::eDrainLength;
        left_ = length;
    }
    JHttpStageReadBodyBase::start(scheduler);
}

void JHttpStageDiscardResponseBody::handleReadable() {
    switch (mode_) {
        case Mode::eDrainLength:
            drainLength();
            break;
        case Mode::eDrainChunked:
            drainChunked();
            break;
        case Mode::eClose:
            closeConnection();
            break;
    }
}

void JHttpStageDiscardResponseBody::drainLength() {
    uint8_t scratch[kScratchSize];
    while (left_ != 0) {
        uint64_t got = 0;
        // Asking for at most left_ bytes leaves the bytes after the body on the socket: for
        // Content-Length 10 the first read asks for min(10, 4096) = 10.
        const QDResult result = getSocket()->read(scratch, std::min(left_, kScratchSize), &got);
        if (result.getCode() == QDError::eNoError) {
            rearmInactivityTimer();
        } else if (result.getCode() != QDError::eTimeout) {
            notifyFailed(httpFailure(result, kDiscardFailed));
            return;
        }
        // Nothing to read now: return and wait for the next readiness report, with left_ kept.
        if (got == 0) {
            return;
        }
        left_ -= got;
    }
    handOn();
}

void JHttpStageDiscardResponseBody::drainChunked() {
    const bool limited = discardLimit_ != 0;
    uint8_t scratch[kScratchSize];
    for (;;) {
        // One byte beyond what the limit allows tells a longer body from one that ends at it.
        const uint64_t room = limited && left_ < kScratchSize ? left_ + 1 : kScratchSize;
        uint64_t got = 0;
        bool done = false;
        const QDResult result = getChunkedReader().read(scratch, room, &got, &done);
        if (got != 0) {
            rearmInactivityTimer();
        }
        if (limited) {
            if (got > left_) {
                closeConnection();
                return;
            }
            left_ -= got;
        }
        // Bytes that came with a timeout were already counted against the limit above, before the
        // stage waits for more.
        if (result.getCode() == QDError::eTimeout) {
            return;
        }
        if (result.getCode() != QDError::eNoError) {
            notifyFailed(httpFailure(result, kDiscardFailed));
            return;
        }
        if (done) {
            passTrailersOn();
            handOn();
            return;
        }
    }
}

void JHttpStageDiscardResponseBody::handOn() {
    markBodyRead();
    if (!keepConnection_ && !getHead().mayReuseConnection()) {
        closeConnection();
        return;
    }
    notifyCompleted();
}

void JHttpStageDiscardResponseBody::closeConnection() {
    // Watching stops before the descriptor goes, so the scheduler never polls a closed one.
    stopWatching();
    JHttpUtil::closeConnection(getSocketManager().get(), *getSocket());
    notifyCompleted();
}

}  // namespace sockets::jhttp
