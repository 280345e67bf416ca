// What push-stream and file downloads share: the request value and its wait in the server agent's
// download queue, the hand-over to a request host, cookies, the choice between pushing an accepted
// response's body (200, 203, 206) to a body writer and collecting a refused one in memory, the pump
// that moves the body through an HttpResponseBodyPushSubmitter, and the order of the notifications.
// Subclasses decide where the body goes and what the notifications carry (the five hooks).
//
// Calling order: setQueueHost, then checkWaitTimeout or touch while queued, startOnHost, then the
// host's reports. An accepted response: the headers task (when there is one), the body writer's
// writes on the submitter's worker, then one success or failure task. A refused response: one
// refused or failure task. After cancel: nothing. The body gate holds the writer's first write until
// the headers task has run, so a listener hears the head before any piece of the body.
//
// Shared by the caller's handle, the agent's queue, the host and the tasks; points at its host and
// queue host (not owned; each outlives its part of the run). Every operation runs on the session's
// scheduler thread except cancel, which any thread may call; the queued base's mutex guards the
// cancelled flag while startOnHost sends and while failure and refused tasks are made.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/HttpResponseBodyCollector.h"
#include "comm/http/HttpResponseBodyPushSubmitter.h"
#include "comm/http/HttpsQueuedRequestBase.h"
#include "comm/http/HttpsRequestCookieHandler.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "comm/http/IHttpResponseBodyPushListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

class HttpsPushStreamDownloadRequestBase
    : public HttpsQueuedRequestBase,
      public sockets::jhttp::IHttpBodyReader,
      public IHttpResponseBodyPushListener,
      public std::enable_shared_from_this<HttpsPushStreamDownloadRequestBase> {
public:
    // Holds the body writer's first write until the head has been heard, and turns writes away once
    // the push has ended on the request's side (stopped, failed or cancelled), so no piece reaches a
    // listener after its outcome was decided. Shared by the request, its headers task and its writer;
    // any thread.
    class BodyGate {
    public:
        BodyGate();
        // Lets the writes through; repeats do nothing.
        void open();
        // Turns every write away from now on, a waiting one included.
        void close();
        // Waits until the gate is open or closed: true to write, false once closed.
        bool pass();

    private:
        QDEvent decided_;                  // manual reset; set by open or close, never reset
        std::atomic<bool> closed_{false};  // set by close, never cleared
    };
    using BodyGatePtr = std::shared_ptr<BodyGate>;

    // timeoutMs bounds both the wait for a connection (while the agent has none) and each I/O stage
    // on the host. jar may be empty (no cookies). clock measures the wait (the session scheduler's);
    // bodyLimitBytes is the largest refused body collected.
    HttpsPushStreamDownloadRequestBase(const HttpRequest& request, IHttpBodyUploadInternalPtr upload,
                                       uint32_t timeoutMs, std::shared_ptr<HttpCookieManager> jar,
                                       sockets::jscheduler::ISchedulerClockPtr clock,
                                       uint64_t bodyLimitBytes);
    // Closes the gate, so a writer still waiting finds its way out.
    ~HttpsPushStreamDownloadRequestBase() override;

    // Adds the cookies and sends, or, once cancelled, releases the host at once without a task.
    void startOnHost(sockets::jscheduler::IScheduler* scheduler, IHttpRequestHost* host) override;
    // Stores the cookies and keeps the head; pushes an accepted body (the headers task first) or
    // collects a refused one. A push or collection that cannot begin fails the request.
    void onResponseHeaders(HttpResponse response) override;
    // Pumps the pushed body, or collects the refused one (a body past the limit fails with 2011).
    void onBodyAvailable() override;
    // A pushed body completes once written; a refused one is handed over with its body.
    void onComplete() override;
    // Stops the push and hands the failure over (no task once cancelled).
    void onFailure(const QDResult& failure) override;
    // Queued (its agent shut down): the failure task 2035 "HTTP server agent shut down" unless
    // cancelled. Pushing: the push stops and the host drops the request untold. Otherwise the
    // response finishes on the wire.
    void abort(QDTaskPtr& failureTask) override;
    // Stops a push and ends the request on its closing host with the failure above (no task once
    // cancelled).
    void detachFromHost() override;

    // Reads through the host's body reader (its arguments and result unchanged); 2035 off a host.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override;

    // The whole pushed body is written: the success task (none once cancelled) ends the request.
    void onPushComplete() override;
    // Writing failed: the request ends with the failure (no task once cancelled), the connection
    // dropped.
    void onPushFailure(const QDResult& failure) override;

protected:
    // The writer the pushed body goes to; a failure is passed up and fails the download.
    virtual QDResult createBodyWriter(sockets::jscheduler::IAsyncBufferWriterPtr& writer) = 0;
    // The head's notification, or none (the gate then opens at once). It must open the gate once
    // it has run.
    virtual QDTaskPtr createResponseHeadersTask() = 0;
    virtual QDTaskPtr createSuccessTask() = 0;
    virtual QDTaskPtr createRefusedTask(const std::shared_ptr<QDMemStore>& body) = 0;
    // The push has ended on the request's side, successfully or not, and the success task (if any)
    // is made: what the writer kept that was not taken over goes now, before any other outcome is
    // handed over. Nothing by default.
    virtual void releaseBodyWriter() {}

    // Marks the download cancelled, closes the gate and withdraws the request from its agent: 2000.
    // The subclasses' cancel.
    QDResult cancelDownload();

    const HttpRequest& request() const { return request_; }
    const HttpResponse& response() const { return response_; }
    const BodyGatePtr& bodyGate() const { return bodyGate_; }

private:
    // The response cannot be taken: the host drops the exchange with the failure task.
    void failOnResponse(const QDResult& failure);
    // Begins pushing the accepted body; a failure is passed up.
    QDResult beginPush();
    // The push ends on our side: the submitter stops and goes, and the gate closes.
    void stopPush();

    HttpRequest request_;                      // the caller's copy; receives the "Cookie" header
    const IHttpBodyUploadInternalPtr upload_;  // may be empty
    const uint64_t bodyLimit_;                 // bytes; the largest refused body collected
    const BodyGatePtr bodyGate_;               // never empty
    HttpsRequestCookieHandler cookies_;
    HttpResponse response_;                                         // filled when the head arrives
    sockets::jscheduler::IScheduler* scheduler_ = nullptr;          // not owned; set by startOnHost
    IHttpRequestHost* host_ = nullptr;                              // not owned; null before startOnHost
    std::unique_ptr<HttpResponseBodyCollector> bodyCollector_;      // while a refused body is read
    std::shared_ptr<HttpResponseBodyPushSubmitter> pushSubmitter_;  // while an accepted body is pushed
    bool pushing_ = false;                                          // the accepted body goes to the writer
};

}  // namespace comm::http
