/*
 * Opens a tunnel through an HTTP proxy: startStage builds the "host:port" authority from the
 * base's host text, gives an authenticating coordinator a CONNECT request and a minimal HTTP/1.1
 * policy for that authority, and starts it. The coordinator calls back through the private
 * IHttpListener handlers, which check the final response, tell the response listener, and end the
 * stage. Success needs a 200 that brings no bytes ahead of the tunnel. A 400 is turned into
 * eNotFound, and every other refusal keeps the coordinator's code.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"

#include <new>
#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttp11BasicPolicy.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

// The coordinator's own failure is handed up unchanged; out is set only after both objects exist.
QDResult JHttpProxyConnectorStageJedi::create(std::shared_ptr<JHttpProxyConnectorStageJedi>& out) {
    JHttpAuthCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpAuthCoordinator::create(coordinator));
    std::shared_ptr<JHttpProxyConnectorStageJedi> stage(new (std::nothrow)
                                                            JHttpProxyConnectorStageJedi(coordinator));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(stage);
    return QDError::eNoError;
}

JHttpProxyConnectorStageJedi::JHttpProxyConnectorStageJedi(const JHttpAuthCoordinatorPtr& coordinator)
    : coordinator_(coordinator) {}

// The base cancel runs before the coordinator's, as the header describes, so nothing is reported
// after it.
void JHttpProxyConnectorStageJedi::cancel() {
    JHttpProxyConnectorStageBase::cancel();
    coordinator_->cancel();
}

void JHttpProxyConnectorStageJedi::startStage() {
    const QDString host = getProxyHostText();
    if (host.getLength() == 0) {
        failNoHost();
        return;
    }
    // An IPv6 address goes in brackets, to keep it apart from the port.
    const std::string hostText = host.contains(":") == QDStatus::eYes ? "[" + std::string(host.c_str()) + "]"
                                                                      : std::string(host.c_str());
    // For example, "::1" and port 8443 give "[::1]:8443", and "server.example" and 443 give
    // "server.example:443". The same text is both the request URI and the policy's authority.
    const std::string authority = hostText + ":" + std::to_string(getPort());
    const std::shared_ptr<jhttp::JHttp11BasicPolicy> policy(new (std::nothrow)
                                                                jhttp::JHttp11BasicPolicy(authority.c_str()));
    if (policy == nullptr) {
        notifyFailed(QD_ERROR_OCCURRED(QDError::eNoMemory));
        return;
    }
    // With Accept and Connection cleared, the tests' exact CONNECT head has only Host,
    // Proxy-Connection and User-Agent.
    policy->setAccept(nullptr);
    policy->setConnection(nullptr);
    policy->setProxyConnection("Keep-Alive");

    // The URI and method are set on the coordinator's own request before start; the policy and
    // listener are set up front, because the coordinator answers 407s on its own.
    coordinator_->setInetConfig(getInetConfig());
    coordinator_->getRequest().setUri(authority.c_str());
    coordinator_->getRequest().setMethod("CONNECT");
    coordinator_->setPolicy(policy);
    coordinator_->setAuthFactory(authFactory_);
    coordinator_->setSocketManager(getConnectManager());
    coordinator_->setListener(this);
    // Any body the 200 brings is read off by the coordinator so that it does not reach the tunnel.
    coordinator_->setDiscardBodyOnSuccess(true);
    coordinator_->start(getScheduler(), getRemainingTime());
}

void JHttpProxyConnectorStageJedi::handleHttpCompleted(const jhttp::JHttpResponse& response) {
    // The host may let the stage, and with it the coordinator that calls here, go.
    const auto self = weak_from_this().lock();
    uint64_t length = 0;
    const QDResult read = jhttp::JHttpHeaderInterpreter(response.getHeaders()).getContentLength(length);
    // A length that cannot be read may hide bytes in front of the tunnel's data.
    if (length != 0 || (read._isQDResultError() && read.getCode() != QDError::eNotFound)) {
        notifyFailed(QDResult(QDNetworkError::eConnectError, "Proxy handshake error", QD_LOCATION));
        return;
    }
    // The listener hears the 200 only when the tunnel is accepted, and before the stage completes.
    if (responseListener_ != nullptr) {
        responseListener_->handleResponse(response);
    }
    notifyCompleted();
}

void JHttpProxyConnectorStageJedi::handleHttpFailed(const QDResult& result,
                                                    const jhttp::JHttpResponse& response) {
    // Held for the same reason as in handleHttpCompleted.
    const auto self = weak_from_this().lock();
    // A refusal reaches the listener too, before the failure, so the caller can see the status.
    if (responseListener_ != nullptr) {
        responseListener_->handleResponse(response);
    }
    QDResult failure = result;
    // Only the code changes for a 400; its message ("HTTP request failed: 400 Bad Request") is
    // kept.
    if (response.getStatusCode() == 400) {
        failure.setCode(QDError::eNotFound);
    }
    notifyFailed(std::move(failure));
}

void JHttpProxyConnectorStageJedi::handleHttpCancelled() {
    const auto self = weak_from_this().lock();
    notifyCancelled();
}

}  // namespace sockets::jinet
