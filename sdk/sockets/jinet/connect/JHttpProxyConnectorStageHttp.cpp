/*
 * Runs one HTTP request through the proxy on the plan's connection to it by handing a data
 * coordinator the request, an HTTP policy, the auth factory and the socket manager, then starting
 * it. The coordinator reports back through the IHttpCoordListener handlers, which end the stage,
 * and through the body listener handlers, which pass the response head and body events on. The
 * target is kept apart from the coordinator's request so that each startStage can rewrite it
 * afresh. setRequest (or setRequestTarget) must come before startStage, and the body listener must
 * outlive the exchange.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttpUrlBuilder.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

// The coordinator is made first, so its own failure is returned as it is. The nothrow new turns an
// allocation failure into eNoMemory, and out is assigned only once both steps have succeeded.
QDResult JHttpProxyConnectorStageHttp::create(std::shared_ptr<JHttpProxyConnectorStageHttp>& out) {
    JHttpDataAuthCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpDataAuthCoordinator::create(coordinator));
    std::shared_ptr<JHttpProxyConnectorStageHttp> stage(new (std::nothrow)
                                                            JHttpProxyConnectorStageHttp(coordinator));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(stage);
    return QDError::eNoError;
}

JHttpProxyConnectorStageHttp::JHttpProxyConnectorStageHttp(const JHttpDataAuthCoordinatorPtr& coordinator)
    : coordinator_(coordinator) {}

// The URI is also kept in requestTarget_, because startStage overwrites the coordinator's URI with
// the absolute form and a second run must start again from the caller's target.
void JHttpProxyConnectorStageHttp::setRequest(const jhttp::JHttpRequestParams& request) {
    request.copyTo(coordinator_->getRequest());
    requestTarget_ = request.uri;
}

void JHttpProxyConnectorStageHttp::cancel() {
    JHttpProxyConnectorStageBase::cancel();
    coordinator_->cancel();
}

void JHttpProxyConnectorStageHttp::handleHttpCompleted() {
    // The host may let the stage, and with it the coordinator that calls here, go.
    const auto self = weak_from_this().lock();
    notifyCompleted();
}

void JHttpProxyConnectorStageHttp::handleHttpFailed(const QDResult& result) {
    const auto self = weak_from_this().lock();
    notifyFailed(result);
}

void JHttpProxyConnectorStageHttp::handleHttpCancelled() {
    const auto self = weak_from_this().lock();
    notifyCancelled();
}

// With no body listener set, the head is dropped here while the coordinator still goes on reading
// the exchange.
void JHttpProxyConnectorStageHttp::handleResponseHeaders(const jhttp::JHttpResponse& response,
                                                         jhttp::IHttpBodyReader* reader) {
    if (bodyListener_ != nullptr) {
        bodyListener_->handleResponseHeaders(response, reader);
    }
}

void JHttpProxyConnectorStageHttp::handleBodyDataAvailable() {
    if (bodyListener_ != nullptr) {
        bodyListener_->handleBodyDataAvailable();
    }
}

// The host text comes first: with none, the stage fails before any request is touched or sent.
void JHttpProxyConnectorStageHttp::startStage() {
    const QDString host = getProxyHostText();
    if (host.getLength() == 0) {
        failNoHost();
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: using absolute URL = %c", __PRETTY_FUNCTION__,
                  useAbsoluteUrl_ ? 'Y' : 'N');
    jhttp::JHttpRequest& request = coordinator_->getRequest();
    if (useAbsoluteUrl_) {
        const jhttp::JHttpUrlBuilder url(host.c_str(), getPort(), requestTarget_.c_str(), nullptr);
        request.setUri(url.toString().c_str());
    } else {
        request.setUri(requestTarget_.c_str());
    }
    JInetConfig* config = getInetConfig();
    // A stage is only started with an inet configuration; the policy is built from it for the same
    // host text the URL uses.
    QD_REQUIRE(config != nullptr);
    const jhttp::IHttpPolicyPtr policy = config->createHttpPolicy(host.c_str());
    if (policy == nullptr) {
        notifyFailed(QD_ERROR_OCCURRED(QDError::eNoMemory));
        return;
    }
    // Everything the coordinator needs, including this stage as both listeners, is set before
    // start, since its reports come back through these pointers.
    coordinator_->setInetConfig(config);
    coordinator_->setPolicy(policy);
    coordinator_->setAuthFactory(authFactory_);
    coordinator_->setSocketManager(getConnectManager());
    coordinator_->setListener(this);
    coordinator_->setBodyListener(this);
    coordinator_->start(getScheduler(), getRemainingTime());
}

// Keeps the coordinator's URI and requestTarget_ in step, so that startStage can build the
// absolute form from the bare target.
void JHttpProxyConnectorStageHttp::setRequestTarget(const char* target) {
    coordinator_->getRequest().setUri(target);
    requestTarget_ = QDString(target);
}

}  // namespace sockets::jinet
