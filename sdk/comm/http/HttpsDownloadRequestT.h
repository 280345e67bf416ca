// What the two download requests add alike to their shared base: the caller's listener (Listener),
// the handle's interface (Face) with its cancel, and the refusal and failure notifications, named
// by the kind. Ownership and threads as HttpsPushStreamDownloadRequestBase; holds the listener.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpListenerNotifyTask.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/HttpsPushStreamDownloadRequestBase.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

template <class Listener, class Face>
class HttpsDownloadRequestT : public HttpsPushStreamDownloadRequestBase, public Face {
public:
    // The response and its collected body to onDownloadRefused; name, the task's, a literal.
    class RefusedNotifyTask : public HttpListenerNotifyTask<Listener> {
    public:
        RefusedNotifyTask(const char* name, std::shared_ptr<Listener> listener, const HttpResponse& response,
                          std::shared_ptr<QDMemStore> body)
            : HttpListenerNotifyTask<Listener>(name, std::move(listener),
                                               [response, body = std::move(body)](Listener& heard) {
                                                   return heard.onDownloadRefused(response, *body);
                                               }) {}
    };
    // The failure to handleFailure; name, the task's, a literal.
    class FailureNotifyTask : public HttpListenerNotifyTask<Listener> {
    public:
        FailureNotifyTask(const char* name, std::shared_ptr<Listener> listener, const QDResult& failure)
            : HttpListenerNotifyTask<Listener>(name, std::move(listener), [failure](Listener& heard) {
                  return heard.handleFailure(failure);
              }) {}
    };

    // As the base; listener must not be empty. refusedTaskName and failureTaskName name the two
    // notifications (literals).
    HttpsDownloadRequestT(const HttpRequest& request, IHttpBodyUploadInternalPtr upload, uint32_t timeoutMs,
                          std::shared_ptr<HttpCookieManager> jar, std::shared_ptr<Listener> listener,
                          sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes,
                          const char* refusedTaskName, const char* failureTaskName)
        : HttpsPushStreamDownloadRequestBase(request, std::move(upload), timeoutMs, std::move(jar),
                                             std::move(clock), bodyLimitBytes),
          listener_(std::move(listener)),
          refusedTaskName_(refusedTaskName),
          failureTaskName_(failureTaskName) {}

    // Nothing is reported afterwards, not even a piece still on its way; a file download leaves its
    // destination as it was. 2000.
    QDResult cancel() override { return cancelDownload(); }

protected:
    QDTaskPtr createRefusedTask(const std::shared_ptr<QDMemStore>& body) override {
        return makeNotifyTask<RefusedNotifyTask>(refusedTaskName_, listener_, response(), body);
    }
    QDTaskPtr createFailureTask(const QDResult& failure) override {
        return makeNotifyTask<FailureNotifyTask>(failureTaskName_, listener_, failure);
    }

    const std::shared_ptr<Listener>& listener() const { return listener_; }

private:
    const std::shared_ptr<Listener> listener_;  // never empty
    const char* const refusedTaskName_;         // a literal
    const char* const failureTaskName_;         // a literal
};

}  // namespace comm::http
