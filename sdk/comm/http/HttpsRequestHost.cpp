#include "comm/http/HttpsRequestHost.h"

#include <string>
#include <utility>

#include "comm/http/HttpResponse.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpRequest.h"

namespace comm::http {

namespace {

// The address index that lets the provider choose.
constexpr uint32_t kAnyAddress = 0xFFFFFFFF;

// The request line's method of a request method code; unknown codes are GET.
const char* methodText(int32_t method) {
    switch (method) {
        case 1:
            return "POST";
        case 2:
            return "PUT";
        case 3:
            return "DELETE";
        case 4:
            return "HEAD";
        case 5:
            return "PATCH";
        case 6:
            return "OPTIONS";
        default:
            return "GET";
    }
}

// The target as it goes on the wire: the fragment is never sent, and the white space that would
// break the request line is escaped. Anything else, "%" included, stays as given.
std::string wireTarget(const QDString& uri) {
    const std::string text(uri.c_str());
    std::string target;
    for (const char c : text.substr(0, text.find('#'))) {
        switch (c) {
            case ' ':
                target += "%20";
                break;
            case '\t':
                target += "%09";
                break;
            case '\n':
                target += "%0A";
                break;
            case '\r':
                target += "%0D";
                break;
            default:
                target += c;
        }
    }
    return target;
}

template <class Listener, class Call>
void tell(const std::weak_ptr<Listener>& listener, const Call& call) {
    if (const std::shared_ptr<Listener> party = listener.lock()) {
        call(*party);
    }
}

}  // namespace

HttpsRequestHost::HttpsRequestHost(sockets::jscheduler::IScheduler* scheduler,
                                   std::weak_ptr<IHttpsManagedHostListener> listener,
                                   std::shared_ptr<IHttpsCoordinatorFactory> coordinatorFactory,
                                   IHttpBandwidthStreamFactoryPtr bandwidth)
    : hostScheduler_(scheduler),
      listener_(std::move(listener)),
      coordinatorFactory_(std::move(coordinatorFactory)),
      bandwidthFactory_(std::move(bandwidth)) {
    minScheduler_ = scheduler;
}

HttpsRequestHost::~HttpsRequestHost() {
    cancelTimeout();
    cancelMinTimeout();
    if (watching_ && socket_ != nullptr) {
        (void)socket_->monitor(hostScheduler_, 0, nullptr);
    }
}

QDResult HttpsRequestHost::initialize() {
    if (bandwidthFactory_ == nullptr) {
        return QDError::eNoError;
    }
    outputThrottle_ = std::make_shared<sockets::jscheduler::JStreamThrottle>();
    inputThrottle_ = std::make_shared<sockets::jscheduler::JStreamThrottle>();
    for (const auto& throttle : {outputThrottle_, inputThrottle_}) {
        throttle->setQuota(kUnrestricted);
        QD_RETURN_IF_ERROR(throttle->start(hostScheduler_));
    }
    QD_RETURN_IF_ERROR(bandwidthFactory_->createStream(hostScheduler_, bandwidthStream_));
    bandwidthStream_->setSendThrottle(outputThrottle_);
    bandwidthStream_->setReceiveThrottle(inputThrottle_);
    QD_RETURN_IF_ERROR(bandwidthStream_->start());
    return QDError::eNoError;
}

void HttpsRequestHost::connect(const sockets::jinet::IHttpsSocketProviderPtr& provider) {
    QDResult started = provider != nullptr
                           ? provider->connectToServer(hostScheduler_, kConnectTimeoutMs, self(),
                                                       connectAttempt_, static_cast<int32_t>(kAnyAddress))
                           : QD_ERROR_OCCURRED(QDError::eBadParameter);
    if (started._isQDResultError()) {
        qdReportResult(QDLogLevel::eWarning,
                       QDResult(started.getCode(), "Failed to initiate HTTPS connection", QD_LOCATION),
                       QD_LOCATION);
        tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onHostConnectFailed(self()); });
    }
}

void HttpsRequestHost::cancelConnect() {
    if (connectAttempt_ != nullptr) {
        connectAttempt_->cancel();
        connectAttempt_.reset();
    }
}

void HttpsRequestHost::assignRequest(const IHttpRequestPtr& request) {
    carried_ = true;
    request_ = request;
    request->startOnHost(hostScheduler_, this);
}

void HttpsRequestHost::abortRequest() {
    // Held: a request that drops itself in its abort lets go of the host's hold on it.
    const IHttpRequestPtr request = request_;
    if (!closed_ && request != nullptr) {
        QDTaskPtr failureTask;
        request->abort(failureTask);
        if (failureTask != nullptr) {
            runNotifyTask(failureTask);
        }
    }
}

void HttpsRequestHost::startIdle() {
    if (closed_ || socket_ == nullptr) {
        return;
    }
    startTimeout(hostScheduler_, kIdleTimeoutMs);
    if (bandwidthStream_ != nullptr) {
        startMinTimeout(kBandwidthReleaseMs);
    }
    const QDResult watched = socket_->monitor(hostScheduler_, sockets::jscheduler::ISocketEvent::eRead, this);
    if (watched._isQDResultError()) {
        // Unwatched, whatever the server sends while the connection idles would be taken for the
        // next request's answer: the connection is not kept.
        qdReportResult(QDLogLevel::eWarning, watched, QD_LOCATION);
        endIdle();
        return;
    }
    watching_ = true;
}

void HttpsRequestHost::stopIdle() {
    cancelTimeout();
    cancelMinTimeout();
    if (watching_) {
        watching_ = false;
        (void)socket_->monitor(hostScheduler_, 0, nullptr);
    }
}

bool HttpsRequestHost::heardWhileIdle() {
    return socket_ == nullptr || (carried_ && socket_->hasUnreadBytes());
}

void HttpsRequestHost::close() {
    closed_ = true;
    if (bandwidthStream_ != nullptr) {
        bandwidthStream_->stop();
    }
    cancelTimeout();
    cancelMinTimeout();
    dropSocket();
    cancelConnect();
    if (request_ != nullptr) {
        const IHttpRequestPtr request = std::move(request_);
        request->detachFromHost();
    }
}

void HttpsRequestHost::sendRequest(const HttpRequest& request, const IHttpBodyUploadInternalPtr& body,
                                   uint32_t timeoutMs) {
    if (closed_) {
        return;
    }
    cancelMinTimeout();
    if (bandwidthStream_ != nullptr && !bandwidthStream_->isStarted()) {
        // Unmetered traffic still flows; the stream is tried again on the next request.
        qdReportResultIfError(QDLogLevel::eWarning, bandwidthStream_->start(), QD_LOCATION);
    }
    if (!encrypted_) {
        // Cookies and tokens must never leave in clear, whatever TLS the connection layer offered.
        failBeforeSending(
            QDResult(QDNetworkError::eSSLError, "HTTPS connection is not encrypted", QD_LOCATION));
        return;
    }
    // Every part is set again: the kept request carries nothing of the last one.
    wire_.setMethod(methodText(request.method));
    wire_.setUri(wireTarget(request.uri).c_str());
    wire_.getHeaders() = request.headers;
    wire_.setBodyReader(body != nullptr ? body->getSourceReader() : nullptr);
    coordinator_ = coordinatorFactory_->createCoordinator(wire_, request.host, this, this);
    // The coordinator has its copy; the body is not held here beyond its request.
    wire_.setBodyReader(nullptr);
    if (coordinator_ == nullptr) {
        failBeforeSending(QD_ERROR_OCCURRED(QDError::eNoMemory));
        return;
    }
    bodyReader_ = nullptr;
    // Held: an exchange that fails inside start ends, and lets go of the coordinator, before it returns.
    const IHttpsCoordinatorPtr coordinator = coordinator_;
    coordinator->start(hostScheduler_, timeoutMs, kOverallTimeoutMs);
}

void HttpsRequestHost::dropRequest(const QDTaskPtr& task) {
    handOverOutcome(task);
    if (coordinator_ != nullptr) {
        coordinator_->cancel();
    }
    endExchange();
    request_.reset();
    cancelTimeout();
    cancelMinTimeout();
    if (bandwidthStream_ != nullptr) {
        bandwidthStream_->stop();
    }
    // Last: the manager may let go of the host.
    if (!closed_) {
        tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onRequestAborted(self()); });
    }
}

QDResult HttpsRequestHost::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    QD_CHECK_STATE(bodyReader_ != nullptr);
    return bodyReader_->readBody(buffer, size, got);
}

void HttpsRequestHost::runNotifyTask(const QDTaskPtr& task) {
    hostScheduler_->runNotifyTask(task);
}

void HttpsRequestHost::finishRequest(const QDTaskPtr& task) {
    handOverOutcome(task);
    const IHttpRequestPtr finished = std::move(request_);
    // Last: the manager may let go of the host, or hand it its next request from inside the report.
    if (closed_) {
        return;
    }
    if (closeAfter_) {
        tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onHostClosing(self()); });
    } else {
        tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onRequestDone(self()); });
    }
}

void HttpsRequestHost::handleConnected(const sockets::jscheduler::JSocketPtr& socket, uint32_t /*index*/) {
    if (closed_) {
        return;
    }
    socket_ = socket;
    encrypted_ = socket->isEncrypted();
    coordinatorFactory_->setSocket(socket);
    connectAttempt_.reset();
    if (outputThrottle_ != nullptr) {
        socket->setOutputThrottle(outputThrottle_);
        socket->setInputThrottle(inputThrottle_);
    }
    tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onHostConnected(self()); });
}

void HttpsRequestHost::handleConnectFailed(QDResultCode code) {
    if (closed_) {
        return;
    }
    connectAttempt_.reset();
    qdReportResult(QDLogLevel::eWarning, QDResult(code, "HTTPS connect failed", QD_LOCATION), QD_LOCATION);
    tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onHostConnectFailed(self()); });
}

void HttpsRequestHost::handleHttpCompleted() {
    if (closed_) {
        return;
    }
    // The engine's verdict: "close" among the Connection tokens, HTTP/1.0 without keep-alive, a body
    // delimited by the close, bytes beyond the message, the TLS layer's among them. Bytes that come
    // later end the idle connection through its watch before any request is handed to it.
    if (coordinator_ == nullptr || !coordinator_->mayKeepConnection()) {
        closeAfter_ = true;
    } else {
        coordinatorFactory_->keepLastForReuse();
    }
    endExchange();
    if (const IHttpRequestPtr request = request_) {
        request->onComplete();
    }
}

void HttpsRequestHost::handleHttpFailed(const QDResult& result) {
    if (closed_) {
        return;
    }
    endExchange();
    closeAfter_ = true;
    if (const IHttpRequestPtr request = request_) {
        request->onFailure(result);
    }
}

void HttpsRequestHost::handleHttpCancelled() {
    handleHttpFailed(QDResult(QDError::eTimeout, "HTTP timeout", QD_LOCATION));
}

void HttpsRequestHost::handleResponseHeaders(const sockets::jhttp::JHttpResponse& response,
                                             sockets::jhttp::IHttpBodyReader* reader) {
    bodyReader_ = reader;
    HttpResponse head;
    head.statusCode = static_cast<int32_t>(response.getStatusCode());
    head.statusText = response.getReasonPhrase();
    head.headers = response.getHeaders();
    if (const IHttpRequestPtr request = request_) {
        request->onResponseHeaders(std::move(head));
    }
}

void HttpsRequestHost::handleBodyDataAvailable() {
    if (const IHttpRequestPtr request = request_) {
        request->onBodyAvailable();
    }
}

void HttpsRequestHost::handleSocketEvent(const std::shared_ptr<sockets::jscheduler::JSocket>& /*socket*/,
                                         uint32_t /*events*/) {
    endIdle();
}

void HttpsRequestHost::_onTimeout() {
    dropSocket();
    tell(listener_, [this](IHttpsManagedHostListener& manager) { manager.onHostIdleClosed(self()); });
}

void HttpsRequestHost::_onMinTimeout() {
    if (bandwidthStream_ != nullptr) {
        bandwidthStream_->stop();
        outputThrottle_->setQuota(kUnrestricted);
        inputThrottle_->setQuota(kUnrestricted);
    }
}

void HttpsRequestHost::handOverOutcome(const QDTaskPtr& task) {
    // Before the report to the manager: a request it hands this host from inside the report may end
    // at once, and its outcome must not reach the Notify worker before this one.
    if (task != nullptr) {
        runNotifyTask(task);
    }
}

void HttpsRequestHost::endIdle() {
    cancelTimeout();
    _onTimeout();
}

void HttpsRequestHost::endExchange() {
    coordinator_.reset();
    bodyReader_ = nullptr;
}

void HttpsRequestHost::failBeforeSending(const QDResult& failure) {
    closeAfter_ = true;
    if (const IHttpRequestPtr request = request_) {
        request->onFailure(failure);
    }
}

void HttpsRequestHost::dropSocket() {
    if (socket_ == nullptr) {
        return;
    }
    if (watching_) {
        watching_ = false;
        (void)socket_->monitor(hostScheduler_, 0, nullptr);
    }
    coordinatorFactory_->setSocket(nullptr);
    socket_.reset();
}

}  // namespace comm::http
