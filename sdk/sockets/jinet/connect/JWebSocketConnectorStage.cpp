/*
 * Runs the WebSocket opening handshake as one HTTP exchange through a simple HTTP coordinator.
 * startStage builds the request (a new key and its expected accept value, the headers, the policy,
 * the listener) and starts the coordinator with the stage's own 30000 ms time-out. The coordinator
 * then reports through handleHttpCompleted, handleHttpFailed or handleHttpCancelled. Each of these
 * keeps the stage alive, releases the socket from the coordinator and ends the stage; only a
 * response that passes the checks gets the framing filter and completes.
 */
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"

#include <new>
#include <utility>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/QDRng.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jinet/connect/JWebSocketHandshake.h"
#include "sockets/jinet/websocket/JWebSocketFilter.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

QDResult JWebSocketConnectorStage::create(const QDString& host, const QDString& resource,
                                          const QDString& protocol,
                                          const jhttp::JHttpHeaderList& extraHeaders, bool framingOptionA,
                                          bool framingOptionB,
                                          const IWebSocketHandshakeAdvisoryListenerPtr& listener,
                                          std::shared_ptr<JWebSocketConnectorStage>& out) {
    // The listener is required here because the constructor demands it too.
    QD_REQUIRE(listener != nullptr);
    jhttp::JSimpleHttpCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(jhttp::JSimpleHttpCoordinator::create(coordinator));
    out.reset(new (std::nothrow) JWebSocketConnectorStage(coordinator, host, resource, protocol, extraHeaders,
                                                          framingOptionA, framingOptionB, listener));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

JWebSocketConnectorStage::JWebSocketConnectorStage(const jhttp::JSimpleHttpCoordinatorPtr& coordinator,
                                                   const QDString& host, const QDString& resource,
                                                   const QDString& protocol,
                                                   const jhttp::JHttpHeaderList& extraHeaders,
                                                   bool framingOptionA, bool framingOptionB,
                                                   const IWebSocketHandshakeAdvisoryListenerPtr& listener)
    : JConnectorStageBase(kPathBit),
      coordinator_(coordinator),
      host_(host),
      resource_(resource),
      protocol_(protocol),
      extraHeaders_(extraHeaders),
      framingOptionA_(framingOptionA),
      framingOptionB_(framingOptionB),
      listener_(listener) {
    QD_REQUIRE(coordinator_ != nullptr && listener_ != nullptr);
}

void JWebSocketConnectorStage::cancel() {
    JConnectorStageBase::cancel();
    coordinator_->cancel();
}

void JWebSocketConnectorStage::handleHttpCompleted(const jhttp::JHttpResponse& response) {
    // The host may let the stage go when it hears the outcome, inside the coordinator's call.
    const std::shared_ptr<JConnectorStageBase> self = shared_from_this();
    // The listener hears the headers before the check, so it also sees responses that are then
    // rejected.
    listener_->handleHandshakeResponse(response.getHeaders());
    // Every callback releases the socket from the coordinator before it reports an outcome.
    coordinator_->releaseSocket();
    // The response is checked against the accept value computed for this run's key and against the
    // subprotocol asked for.
    const QDResult checked = checkWebSocketHandshakeResponse(response, expectedAccept_, protocol_);
    if (checked._isQDResultError()) {
        notifyFailed(checked);
        return;
    }
    jscheduler::JSocketFilterPtr filter;
    const QDResult made = JWebSocketFilter::create(framingOptionA_, framingOptionB_, filter);
    if (made._isQDResultError()) {
        // Keeps the filter's own failure code and adds "Error occurred" to its text.
        notifyFailed(QDResult(made, "Error occurred", QD_LOCATION));
        return;
    }
    // The filter goes on the plan's socket, so users past this stage read and write message
    // payloads.
    getSocket()->pushFilter(filter);
    notifyCompleted();
}

void JWebSocketConnectorStage::handleHttpFailed(const QDResult& result,
                                                const jhttp::JHttpResponse& /*response*/) {
    const std::shared_ptr<JConnectorStageBase> self = shared_from_this();
    coordinator_->releaseSocket();
    notifyFailed(withStageLine(result, QDNetworkError::eConnectError, "Failed WebSocket handshake, code=%d"));
}

void JWebSocketConnectorStage::handleHttpCancelled() {
    const std::shared_ptr<JConnectorStageBase> self = shared_from_this();
    coordinator_->releaseSocket();
    // A time-out and an abort both arrive here, and both are reported as a time-out.
    notifyFailed(QDResult(QDError::eTimeout, "Timed out during WebSocket handshake", QD_LOCATION));
}

void JWebSocketConnectorStage::startStage() {
    QDResult built = buildRequest();
    if (built._isQDResultError()) {
        notifyFailed(withStageLine(std::move(built), QDNetworkError::eConnectError,
                                   "Failed to construct WebSocket HTTP request, code=%d"));
        return;
    }
    // Uses the handshake's own time-out, not the plan's overall one.
    coordinator_->start(getScheduler(), kHandshakeTimeoutMs);
}

QDResult JWebSocketConnectorStage::makeKey() {
    // An empty random_ means a new generator is created for this key.
    std::shared_ptr<kelcrypto::IRng> random = random_;
    if (random == nullptr) {
        QD_RETURN_IF_ERROR(kelcrypto::openssl::QDRng::create(random));
    }
    QDMemBlock nonce;
    QDMemWriter writer(nonce);
    QD_RETURN_IF_ERROR(random->generate(kKeySize, writer));
    QD_RETURN_IF_ERROR(QDBase64::encode(key_, nonce.getData(), nonce.getSize(), 0));
    // The expected accept value is derived from this run's key, so each run checks against its own
    // key.
    QD_RETURN_IF_ERROR(makeWebSocketAccept(key_, expectedAccept_));
    return QDError::eNoError;
}

QDResult JWebSocketConnectorStage::buildRequest() {
    jhttp::JHttpRequest& request = coordinator_->getRequest();
    // Resets the coordinator's request so that nothing from an earlier run remains.
    request = jhttp::JHttpRequest();
    request.setMethod("GET");
    request.setUri(resource_.c_str());
    jhttp::JHttpHeaderEditor headers(request.getHeaders());
    // The extra headers are added first, and the upgrade fields are set after them.
    headers.addHeaders(extraHeaders_);
    headers.setHeader("Upgrade", "websocket");
    QD_RETURN_IF_ERROR(makeKey());
    headers.setHeader("Sec-WebSocket-Key", key_);
    // An empty protocol means no subprotocol header is sent.
    if (protocol_.getLength() != 0) {
        headers.setHeader("Sec-WebSocket-Protocol", protocol_);
    }
    headers.setHeader("Sec-WebSocket-Version", "13");
    // The Host value and "Connection: Upgrade" come from the HTTP/1.1 policy, not from the header
    // list.
    const auto policy = std::make_shared<jhttp::JHttp11Policy>(host_.c_str());
    policy->setConnection("Upgrade");
    coordinator_->setPolicy(policy);
    // The coordinator runs on the plan's connection manager and reports back to this stage.
    coordinator_->setSocketManager(getConnectManager());
    coordinator_->setListener(this);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
