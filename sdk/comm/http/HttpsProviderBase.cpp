/*
 * Implements the provider base. The shim forwards each agent call and, on destruction, releases
 * the reservation only if an agent was set. initialize reserves the agent through the session and
 * wraps it in a shim. validateRequest checks the method, the body against the method, then host
 * and URI. admit runs that check and copies the session's clock, cookie jar, body limit and call
 * gate into the admission.
 */
#include "comm/http/HttpsProviderBase.h"

#include <cstdint>
#include <utility>

#include "comm/http/HttpsServerAgentFactory.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

namespace {

// The largest method code: 6 (OPTIONS).
constexpr uint32_t kLastMethod = 6;

// GET, DELETE, HEAD and OPTIONS send no body; POST, PUT and PATCH do.
bool isBodiless(uint32_t method) {
    // Codes 1, 2 and 5 are the ones that need a body; any code above kLastMethod is refused before
    // this is asked.
    return method == 0 || method == 3 || method == 4 || method == 6;
}

}  // namespace

HttpsProviderBase::ServerAgentShim::ServerAgentShim(HttpSessionPtr session,
                                                    const io::ffo::CFFOAddressSet& servers)
    : session_(std::move(session)), servers_(servers) {}

// Releases under the shim's own copy of servers, the same key it was acquired with, once the last
// shared holder lets the shim go.
HttpsProviderBase::ServerAgentShim::~ServerAgentShim() {
    if (agent_ != nullptr) {
        session_->releaseServerAgent(servers_);
    }
}

// Every forwarder uses agent_ without a check, so the shim may be called only after setAgent gave
// it an agent.
QDResult HttpsProviderBase::ServerAgentShim::start() {
    return agent_->start();
}

QDResult HttpsProviderBase::ServerAgentShim::enqueueExchange(const IHttpRequestPtr& request) {
    return agent_->enqueueExchange(request);
}

QDResult HttpsProviderBase::ServerAgentShim::enqueueDownload(const IHttpRequestPtr& request) {
    return agent_->enqueueDownload(request);
}

void HttpsProviderBase::ServerAgentShim::closeQueues() {
    agent_->closeQueues();
}

void HttpsProviderBase::ServerAgentShim::shutdown(sockets::jscheduler::IScheduler* scheduler) {
    agent_->shutdown(scheduler);
}

void HttpsProviderBase::ServerAgentShim::checkQueues(sockets::jscheduler::IScheduler* scheduler) {
    agent_->checkQueues(scheduler);
}

QDResult HttpsProviderBase::initialize(const HttpSessionPtr& session,
                                       const io::ffo::CFFOAddressSet& servers) {
    // Set before the acquire, so a failed initialize leaves the provider bound to session and
    // servers but with no serverAgent_.
    session_ = session;
    servers_ = servers;
    const auto factory = std::make_shared<HttpsServerAgentFactory>();
    const auto shim = std::make_shared<ServerAgentShim>(session_, servers_);
    IHttpServerAgentPtr agent;
    // A shim without an agent goes without telling the session anything.
    QD_RETURN_IF_ERROR(session_->acquireServerAgent(servers_, factory, agent));
    shim->setAgent(std::move(agent));
    // Published only after the agent is set, so every holder of the shim sees one that has an
    // agent.
    serverAgent_ = shim;
    return QDError::eNoError;
}

QDResult HttpsProviderBase::validateRequest(const HttpRequest& request,
                                            const IHttpBodyUploadInternalPtr& body) {
    // A negative code, taken as unsigned, is out of range too.
    const auto method = static_cast<uint32_t>(request.method);
    if (method > kLastMethod) {
        return QDResult(QDError::eBadParameter, "Invalid HTTP method", QD_LOCATION);
    }
    // Null both when there is no upload and when the upload has no source reader.
    const sockets::jscheduler::IAsyncSourceReaderPtr reader =
        body != nullptr ? body->getSourceReader() : nullptr;
    uint64_t bodySize = 0;
    // For a bodiless method an upload passes only if its reader answers size 0: a reader whose
    // getTotalSize fails counts as a body and is refused, and a missing reader counts as none.
    if (isBodiless(method)) {
        if (reader != nullptr) {
            const QDResult qdRes = reader->getTotalSize(&bodySize);
            if (qdRes._isQDResultError() || bodySize != 0) {
                return qdCheckFailure(QDError::eBadParameter,
                                      "!( ::_isQDResultError(qdRes) ) && (bodySize == 0)", QD_LOCATION);
            }
        }
    } else {
        // For a body method both the upload and its reader must exist; then a reader answering
        // size 0 is refused while one answering, say, 512 passes.
        if (body == nullptr) {
            return qdCheckFailure(QDError::eBadParameter, "bodyUploader.get() != nullptr", QD_LOCATION);
        }
        if (reader == nullptr) {
            return qdCheckFailure(QDError::eBadParameter, "sourceReader.get() != nullptr", QD_LOCATION);
        }
        // A reader that cannot tell its size may still send a body.
        const QDResult qdRes = reader->getTotalSize(&bodySize);
        if (!qdRes._isQDResultError() && bodySize == 0) {
            return qdCheckFailure(QDError::eBadParameter, "( ::_isQDResultError(qdRes) ) || (bodySize > 0)",
                                  QD_LOCATION);
        }
    }
    // isEmpty answers a status, so anything other than eNo, an error included, counts as empty and
    // is refused.
    if (request.host.isEmpty() != QDStatus::eNo) {
        return qdCheckFailure(QDError::eBadParameter, "request.host.isEmpty() == QDStatus::eNo", QD_LOCATION);
    }
    if (request.uri.isEmpty() != QDStatus::eNo) {
        return qdCheckFailure(QDError::eBadParameter, "request.uri.isEmpty() == QDStatus::eNo", QD_LOCATION);
    }
    return QDError::eNoError;
}

QDResult HttpsProviderBase::admit(const HttpRequest& request, const IHttpBodyUploadPtr& body, bool useCookies,
                                  Admission& admission) const {
    // The cast yields null for an upload that is not internal, which validateRequest then treats
    // as no body: fine for a bodiless method, refused for the others.
    admission.upload = std::dynamic_pointer_cast<IHttpBodyUploadInternal>(body);
    QD_RETURN_IF_ERROR(validateRequest(request, admission.upload));
    // Only a session that never started has none; its agent would never run the request.
    admission.clock = session_->getClock();
    QD_CHECK_STATE(admission.clock != nullptr);
    // jar stays empty when useCookies is false, whatever jar the session has; an error returned
    // below leaves admission partly filled.
    admission.jar = useCookies ? session_->getCookieJar() : nullptr;
    admission.bodyLimitBytes = session_->getResponseBodyLimit();
    admission.bodyChunkCalls = session_->getBodyChunkCalls();
    return QDError::eNoError;
}

}  // namespace comm::http
