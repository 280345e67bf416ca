// One in-memory HTTP exchange: a request value, an optional body, a timeout and a listener that
// hears either the response with its whole body or a failure, once, as a notify task on the
// session scheduler's "Notify" worker. It waits in its server agent's queue until a request host
// takes it, runs there, and collects the body with its HttpResponseBodyCollector.
// Shared by the caller's handle, the agent's queue and the host while each needs it; points at its
// host and queue host (not owned; each outlives its part of the run). Holds the listener
// and the session's cookie jar. Every operation runs on the session's scheduler thread except
// cancel, which any thread may call; the mutex guards only the cancelled flag and the making of
// notify tasks, so a cancel comes either before the task (none is made) or after (it still runs).
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/HttpResponseBodyCollector.h"
#include "comm/http/HttpsQueuedRequestBase.h"
#include "comm/http/HttpsRequestCookieHandler.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

class HttpsExchangeRequest : public IHttpExchange,
                             public HttpsQueuedRequestBase,
                             public sockets::jhttp::IHttpBodyReader {
public:
    // Carries the response and body to the listener's onExchangeSuccess; answers 2000.
    class SuccessNotifyTask : public QDTask {
    public:
        SuccessNotifyTask(IHttpExchangeListenerPtr listener, HttpResponse response,
                          std::shared_ptr<QDMemStore> body);
        QDResult run(QDThread* thread) override;

    private:
        const IHttpExchangeListenerPtr listener_;  // never empty
        const HttpResponse response_;
        const std::shared_ptr<QDMemStore> body_;  // never empty
    };

    // Carries the failure to the listener's handleFailure; answers 2000.
    class FailureNotifyTask : public QDTask {
    public:
        FailureNotifyTask(IHttpExchangeListenerPtr listener, const QDResult& failure);
        QDResult run(QDThread* thread) override;

    private:
        const IHttpExchangeListenerPtr listener_;  // never empty
        const QDResult failure_;
    };

    // timeoutMs bounds both the wait for a connection (while the agent has none) and each I/O stage
    // on the host. jar may be empty (no cookies); listener must not be. clock measures the wait (the
    // session scheduler's); bodyLimitBytes is the largest response body taken.
    HttpsExchangeRequest(const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
                         std::shared_ptr<HttpCookieManager> jar, IHttpExchangeListenerPtr listener,
                         sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes);

    // Marks the request cancelled and withdraws it from its agent: 2000. Nothing is reported
    // afterwards unless the notify task was already made.
    QDResult cancel() override;

    // Adds the cookies and sends, or, once cancelled, releases the host at once without a task.
    void startOnHost(sockets::jscheduler::IScheduler* scheduler, IHttpRequestHost* host) override;
    // Stores the cookies, keeps the head and sizes the body; a refused body (2011, 2004, a bad
    // length) fails the request and gives the connection up.
    void onResponseHeaders(HttpResponse response) override;
    // Reads the available body bytes; a body past the limit fails as above.
    void onBodyAvailable() override;
    // Hands the success to the host (no task once cancelled); may be the last call on this object.
    void onComplete() override;
    // Hands the failure to the host (no task once cancelled); may be the last call on this object.
    void onFailure(const QDResult& failure) override;
    // A running exchange finishes on the wire (nothing here); a queued one, whose agent shut down,
    // hands back a failure task with 2035 "HTTP server agent shut down" (none once cancelled).
    void abort(QDTaskPtr& failureTask) override;
    // Ends the request on its closing host with the failure above (no task once cancelled).
    void detachFromHost() override;

    // Reads through the host's body reader (its arguments and result unchanged).
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override;

protected:
    QDTaskPtr createFailureTask(const QDResult& failure) override;

private:
    // The request fails while its response arrives: the host drops the exchange and the connection.
    void failOnResponse(const QDResult& failure);

    HttpRequest request_;                      // the caller's copy; receives the "Cookie" header
    const IHttpBodyUploadInternalPtr upload_;  // may be empty
    const IHttpExchangeListenerPtr listener_;  // never empty
    HttpsRequestCookieHandler cookies_;
    HttpResponseBodyCollector collector_;
    HttpResponse response_;             // filled when the head arrives; handed on at the end
    IHttpRequestHost* host_ = nullptr;  // not owned; null before startOnHost
};

}  // namespace comm::http
