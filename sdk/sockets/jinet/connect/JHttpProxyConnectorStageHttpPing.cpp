/*
 * Specialises the plain HTTP stage into a ping: create fixes the method and target, the head
 * handler sizes a body block of its own, the data handler fills it, and the completion handler
 * parses the body as URL-encoded pairs. State flows from head to body to completion in that order.
 * bodyReader_, body_ and bodyLength_ are reset by each response head, so a repeated run starts
 * empty. abandon cancels the coordinator and fails the stage whenever the block cannot be had or
 * the body overflows it.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttpPing.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/url/QDQueryString.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jinet/utility/JediRequestLine.h"

namespace sockets::jinet {

namespace {

constexpr char kPingTarget[] = "/Jedi?request=ping&jedi=100";
constexpr char kInvalid[] = "Invalid HTTP ping response";

}  // namespace

// setRequestTarget, rather than setting the URI directly, lets the base startStage rewrite the
// ping target into its absolute form on every run.
QDResult JHttpProxyConnectorStageHttpPing::create(std::shared_ptr<JHttpProxyConnectorStageHttpPing>& out) {
    JHttpDataAuthCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpDataAuthCoordinator::create(coordinator));
    std::shared_ptr<JHttpProxyConnectorStageHttpPing> stage(
        new (std::nothrow) JHttpProxyConnectorStageHttpPing(coordinator));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    coordinator->getRequest().setMethod("GET");
    stage->setRequestTarget(kPingTarget);
    out = std::move(stage);
    return QDError::eNoError;
}

void JHttpProxyConnectorStageHttpPing::handleHttpCompleted() {
    const auto self = weak_from_this().lock();
    // A block of size 0 means no response head arrived, so the text parsed is empty and the ping
    // fails.
    const char* text = body_.getSize() == 0 ? "" : reinterpret_cast<const char*>(body_.getData());
    QDQueryString params;
    parseJediParams(params, QDString(text));
    QDString value;
    // Acceptance needs all three: a "response" value, a base-10 parse that succeeds, and the
    // number 0. So "response=", "response=zero" and "response=1" all fail with eBadFormat.
    int32_t response = -1;
    if (getJediParam(params, "response", value) && !value.toInt32(response, 10)._isQDResultError() &&
        response == 0) {
        notifyCompleted();
        return;
    }
    notifyFailed(QDResult(QDError::eBadFormat, kInvalid, QD_LOCATION));
}

void JHttpProxyConnectorStageHttpPing::handleResponseHeaders(const jhttp::JHttpResponse& response,
                                                             jhttp::IHttpBodyReader* reader) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "HTTP ping response: status = %d",
                  static_cast<int>(response.getStatusCode()));
    contentLength_ = 0;
    // A missing or unreadable "Content-Length" is treated like an absent one, 0, which sizes the
    // block to the full maximum.
    if (jhttp::JHttpHeaderInterpreter(response.getHeaders())
            .getContentLength(contentLength_)
            ._isQDResultError()) {
        contentLength_ = 0;
    }
    // Never more than the longest answer the stage takes, whatever the peer announces.
    const uint64_t capacity = contentLength_ == 0 ? kMaxBodyBytes : std::min(contentLength_, kMaxBodyBytes);
    bodyLength_ = 0;
    bodyReader_ = reader;
    const QDResultCode sized = body_.setSize(static_cast<size_t>(capacity) + 1);
    if (sized != QDError::eNoError) {
        abandon(QD_ERROR_OCCURRED(sized));
        return;
    }
    // Until a body byte arrives, the block holds empty text, which completion would read as "".
    body_.getData()[0] = 0;
    if (responseListener_ != nullptr) {
        responseListener_->handleResponse(response);
    }
}

void JHttpProxyConnectorStageHttpPing::handleBodyDataAvailable() {
    // After abandon, or before any head, later data events are ignored.
    if (bodyReader_ == nullptr) {
        return;
    }
    for (;;) {
        // Room for one byte beyond the text: a byte landing there shows the body is too long.
        const uint64_t room = body_.getSize() - bodyLength_;
        uint64_t got = 0;
        const QDResult read = bodyReader_->readBody(body_.getData() + bodyLength_, room, &got);
        if (read._isQDResultError()) {
            // 2024: nothing for now; any other failure ends the exchange, which reports it.
            return;
        }
        bodyLength_ += got;
        if (bodyLength_ == body_.getSize()) {
            abandon(QDResult(QDError::eBadFormat, kInvalid, QD_LOCATION));
            return;
        }
        body_.getData()[bodyLength_] = 0;
        // A short read means the reader has nothing more for now; the next data event resumes at
        // bodyLength_.
        if (got < room) {
            return;
        }
    }
}

// The reader is cleared and the coordinator cancelled before the failure is reported, so no
// further body event or coordinator outcome follows it. The lock keeps the stage alive while it
// notifies.
void JHttpProxyConnectorStageHttpPing::abandon(QDResult failure) {
    const auto self = weak_from_this().lock();
    bodyReader_ = nullptr;
    getCoordinator()->cancel();
    notifyFailed(std::move(failure));
}

}  // namespace sockets::jinet
