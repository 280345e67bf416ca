// The common part of the HTTPS request providers: the session and server address set a provider is
// bound to, its reservation of the session's server agent for that set, and the validation every
// request passes before it is queued. The reservation is a ServerAgentShim, shared by the provider
// and every handle made from it, so the agent stays reserved until the last of them is gone.
// Holds the internal session by shared pointer. Initialisation and validation run on the caller's
// thread; the shim forwards from any thread, as the agent allows.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpRequest.h"
#include "comm/http/HttpSession.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "comm/http/IHttpServerAgent.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDCallGate.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

class HttpsProviderBase {
public:
    // The reservation of one server agent: forwards every operation to the agent and releases it
    // through the session when the last holder lets go.
    class ServerAgentShim : public IHttpServerAgent {
    public:
        // No agent yet: the provider stores it once the session reserved it.
        ServerAgentShim(HttpSessionPtr session, const io::ffo::CFFOAddressSet& servers);
        // Releases the agent through the session when one was reserved.
        ~ServerAgentShim() override;
        ServerAgentShim(const ServerAgentShim&) = delete;
        ServerAgentShim& operator=(const ServerAgentShim&) = delete;

        // Once, before the shim is shared.
        void setAgent(IHttpServerAgentPtr agent) { agent_ = std::move(agent); }

        // Each passes the call on to the reserved agent unchanged.
        QDResult start() override;
        QDResult enqueueExchange(const IHttpRequestPtr& request) override;
        QDResult enqueueDownload(const IHttpRequestPtr& request) override;
        void closeQueues() override;
        void shutdown(sockets::jscheduler::IScheduler* scheduler) override;
        void checkQueues(sockets::jscheduler::IScheduler* scheduler) override;

    private:
        const HttpSessionPtr session_;           // never empty
        const io::ffo::CFFOAddressSet servers_;  // the key of the reservation
        IHttpServerAgentPtr agent_;              // empty until reserved
    };
    using ServerAgentShimPtr = std::shared_ptr<ServerAgentShim>;

    virtual ~HttpsProviderBase() = default;

    // Binds the provider to session and servers and reserves their server agent: 2000; the
    // session's refusal (2035 once shut down) or the agent's making passed up, nothing reserved.
    QDResult initialize(const HttpSessionPtr& session, const io::ffo::CFFOAddressSet& servers);

    // 2000 for a request that may be queued; otherwise 2005 for the first fault: a method code
    // outside 0-6 ("Invalid HTTP method"), a body on a bodiless method (GET, DELETE, HEAD,
    // OPTIONS) whose size is not known to be 0, a method with a body (POST, PUT, PATCH) without
    // an upload, without a source reader or with a size known to be 0, an empty host, an empty
    // URI. body may be empty.
    static QDResult validateRequest(const HttpRequest& request, const IHttpBodyUploadInternalPtr& body);

protected:
    // What a request takes from its provider and session once it passed the checks.
    struct Admission {
        IHttpBodyUploadInternalPtr upload;              // may be empty
        std::shared_ptr<HttpCookieManager> jar;         // empty unless cookies are used and kept
        sockets::jscheduler::ISchedulerClockPtr clock;  // the session scheduler's; never empty
        uint64_t bodyLimitBytes = 0;                    // the session's largest response body
        std::shared_ptr<QDCallGate> bodyChunkCalls;     // the session's; never empty
    };

    // Validates the request (its 2005 passed up), checks that the session runs its scheduler (2035)
    // and fills admission. Every upload this layer makes is an internal one; any other counts as
    // having no source to send from.
    QDResult admit(const HttpRequest& request, const IHttpBodyUploadPtr& body, bool useCookies,
                   Admission& admission) const;
    // Makes a Request from args and its Handle, queues the request on the agent's download queue
    // and hands the handle out in download: 2000. When they cannot be made, listener hears 2004
    // "Failed to create HTTP request" at once, nothing is queued and the answer is still 2000. The
    // agent's refusal once shut down (2035) passes up, with no handle.
    template <class Request, class Handle, class ListenerPtr, class DownloadPtr, class... Args>
    QDResult queueDownload(const ListenerPtr& listener, DownloadPtr& download, Args&&... args) {
        std::shared_ptr<Request> made;
        DownloadPtr handle;
        try {
            made = std::make_shared<Request>(std::forward<Args>(args)...);
            handle = std::make_shared<Handle>(serverAgent_, made);
        } catch (const std::bad_alloc&) {
            (void)listener->handleFailure(
                QDResult(QDError::eNoMemory, "Failed to create HTTP request", QD_LOCATION));
            return QDError::eNoError;
        }
        QD_RETURN_IF_ERROR(serverAgent_->enqueueDownload(made));
        download = std::move(handle);
        return QDError::eNoError;
    }

    const HttpSessionPtr& session() const { return session_; }
    const ServerAgentShimPtr& serverAgent() const { return serverAgent_; }

private:
    HttpSessionPtr session_;           // set by initialize
    ServerAgentShimPtr serverAgent_;   // set by a successful initialize
    io::ffo::CFFOAddressSet servers_;  // a copy, set by initialize
};

}  // namespace comm::http
