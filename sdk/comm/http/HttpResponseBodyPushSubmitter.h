// The pump of a pushed response body: reads the body from its source into the free buffers of a
// JAsyncBufferedInputStreamSubmitter, whose worker hands each buffer to the body writer, and paces
// the reading by what the worker has written: at most kBufferCount buffers of kBufferSize bytes are
// out at a time, and reading pauses while all of them are. The written counts are needed only then
// and at the body's end, so only then is the scheduler woken for them. Once the body has ended and
// every byte read has been written, or once writing failed, it tells its push listener, once.
// Held by shared pointer by its download request; holds the stream submitter, points weakly at the
// push listener and plainly at the body source (the request, which outlives it). Scheduler thread
// only; the body writer runs on the stream submitter's worker.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpResponseBodyPushListener.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"
#include "sockets/jscheduler/IAsyncStoreWriterListener.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JAsyncBufferedInputStreamSubmitter.h"

namespace comm::http {

class HttpResponseBodyPushSubmitter : public sockets::jscheduler::IAsyncStoreWriterListener,
                                      public std::enable_shared_from_this<HttpResponseBodyPushSubmitter> {
public:
    // Buffers in flight per download, and the bytes of each: 8 x 4096.
    static constexpr uint64_t kBufferCount = 8;
    static constexpr uint64_t kBufferSize = 4096;

    // Makes the stream submitter with this as its listener and initialises it with writer and the
    // buffers; its worker starts. 2004 "Error returned" when it cannot be made; its initialisation's
    // failure passed up. The submitter must be owned by a shared pointer already.
    QDResult initialize(const sockets::jscheduler::IAsyncBufferWriterPtr& writer,
                        std::weak_ptr<IHttpResponseBodyPushListener> pushListener);
    // Begins the push: reports come on scheduler (not owned, outlives the push), the body is read
    // from bodySource. Counters and flags start afresh.
    void start(sockets::jscheduler::IScheduler* scheduler, sockets::jhttp::IHttpBodyReader* bodySource);
    // Moves what the source holds into free buffers until it holds no more or no buffer is free; the
    // worker is woken for them once a few wait, and at the end.
    void pumpAll();
    // The body has ended: the push completes once every byte read has been written.
    void noteEndOfBody();
    // Ends the reports; what the worker holds is still written, unheard.
    void stop();

    // The worker wrote count bytes: reading goes on, or the push completes after the body's end.
    void handleBytesWritten(uint64_t count) override;
    // The writer failed: the push ends with the failure, once.
    void handleWriteFailed(const QDResult& result) override;

private:
    // One step: reads into one free buffer and submits it. True when the buffer was filled, so more
    // may wait.
    bool pump();
    // Completes the push when the body has ended and every byte read has been written; until then
    // asks the stream submitter for the counts still to come.
    void checkCompletion();

    std::shared_ptr<sockets::jscheduler::JAsyncBufferedInputStreamSubmitter>
        streamSubmitter_;                                        // by initialize
    std::weak_ptr<IHttpResponseBodyPushListener> pushListener_;  // the request
    sockets::jhttp::IHttpBodyReader* bodySource_ = nullptr;      // not owned; null before start
    uint64_t bytesRead_ = 0;                                     // submitted to the worker
    uint64_t bytesWritten_ = 0;                                  // written by the worker
    bool endOfBody_ = false;                                     // the response body has ended
    bool finished_ = false;                                      // the push listener has been told
};

}  // namespace comm::http
