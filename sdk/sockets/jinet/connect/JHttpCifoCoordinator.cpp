/*
 * Runs an HTTP request against a list of addresses under one deadline, combining a connect
 * coordinator with an HTTP data coordinator and reporting to one listener. Without an HTTP proxy,
 * the socket that connects goes to runExchange. There the data coordinator sends the request,
 * adjusted by the host's policy and signed by the spec's auth factory. With an HTTP proxy, the
 * request and body listener go to the connect coordinator instead; with more than one address, a
 * first round only finds the address that connects, and a second round against that address alone
 * carries the request. The deadline starts in start and is cancelled once response headers arrive.
 */
#include "sockets/jinet/connect/JHttpCifoCoordinator.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/auth/JSpecAuthFactory.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace sockets::jinet {

// Both sub-coordinators are made first; any error is returned as it is, and out is set only on
// success.
QDResult JHttpCifoCoordinator::create(std::shared_ptr<JHttpCifoCoordinator>& out) {
    JHttpDataAuthCoordinatorPtr dataCoordinator;
    QD_RETURN_IF_ERROR(JHttpDataAuthCoordinator::create(dataCoordinator));
    std::shared_ptr<JCifoConnectCoordinator> connectCoordinator;
    QD_RETURN_IF_ERROR(JCifoConnectCoordinator::create(connectCoordinator));
    std::shared_ptr<JHttpCifoCoordinator> made(new (std::nothrow)
                                                   JHttpCifoCoordinator(dataCoordinator, connectCoordinator));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

// A prefix also switches the connect coordinator's logging off; the data coordinator gets neither
// setting.
void JHttpCifoCoordinator::setLogPrefix(const char* prefix) {
    connectCoordinator_->setLogging(false);
    connectCoordinator_->setLogPrefix(prefix);
}

// Each setter keeps its value here as well as forwarding it, because this class reads config_,
// authProvider_, spec_ and addresses_ itself.
void JHttpCifoCoordinator::setConfig(JInetConfig* config) {
    config_ = config;
    connectCoordinator_->setConfig(config);
}

void JHttpCifoCoordinator::setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
    authProvider_ = provider;
    connectCoordinator_->setAuthProvider(provider);
}

void JHttpCifoCoordinator::setSpec(const JConnectionSpecPtr& spec) {
    spec_ = spec;
    connectCoordinator_->setSpec(spec);
}

void JHttpCifoCoordinator::setAddresses(const std::vector<JAddressPtr>& addresses, uint32_t firstIndex) {
    addresses_ = addresses;
    firstIndex_ = firstIndex;
    connectCoordinator_->setAddresses(addresses, firstIndex);
}

// spec_ must be set before start, the connection callbacks or anything else that calls this.
bool JHttpCifoCoordinator::isHttpProxy() const {
    return spec_->proxy.kind == eProxyHttp;
}

// The timer starts first, so getRemainingTime hands the connect coordinator what is left of one
// deadline. bodyReader_ is cleared so readBody refuses until new headers arrive. With a proxy and
// three addresses, twoRounds_ is true and the first round carries no request; with one address,
// the request goes in the first round.
void JHttpCifoCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    startTimeout(scheduler, timeoutMs);
    bodyReader_ = nullptr;
    twoRounds_ = isHttpProxy() && addresses_.size() > 1;
    connectCoordinator_->setListener(this);
    if (isHttpProxy()) {
        connectCoordinator_->setHttpRequest(twoRounds_ ? nullptr : &request_);
        connectCoordinator_->setHttpBodyListener(twoRounds_ ? nullptr : this);
    }
    connectCoordinator_->start(scheduler, getRemainingTime());
}

// Stops the timer and both sub-coordinators, whichever phase is running.
void JHttpCifoCoordinator::cancel() {
    cancelTimeout();
    connectCoordinator_->cancelConnect();
    dataCoordinator_->cancel();
}

// Valid only between handleResponseHeaders and the next start; otherwise eBadState.
QDResult JHttpCifoCoordinator::readBody(uint8_t* buffer, uint64_t size, uint64_t* got) {
    if (bodyReader_ == nullptr) {
        return QDResult(QDError::eBadState, "No response body to read", QD_LOCATION);
    }
    return bodyReader_->readBody(buffer, size, got);
}

void JHttpCifoCoordinator::handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) {
    if (deadline_.isExpired()) {
        // Sockets are served before timers, and the time-out task may fall due up to a millisecond
        // after the deadline: it must not report a second time.
        cancel();
        listener_->handleHttpCifoTimedOut();
        return;
    }
    if (isHttpProxy()) {
        handleProxyConnection(socket, index);
        return;
    }
    runExchange(socket, index);
}

// The socket is closed in both cases. On round one with twoRounds_ set, a winner at index 2 starts
// round two with addresses reduced to address 2 alone, passing 2 as the first index, and with the
// request attached. Its success comes back here with twoRounds_ false and completes.
void JHttpCifoCoordinator::handleProxyConnection(const jscheduler::JSocketPtr& socket, int32_t index) {
    if (socket != nullptr) {
        socket->close();
    }
    if (!twoRounds_) {
        cancelTimeout();
        listener_->handleHttpCifoCompleted();
        return;
    }
    twoRounds_ = false;
    connectCoordinator_->setHttpRequest(&request_);
    connectCoordinator_->setHttpBodyListener(this);
    connectCoordinator_->setListener(this);
    connectCoordinator_->setAddresses({getAddress(static_cast<uint32_t>(index))},
                                      static_cast<uint32_t>(index));
    connectCoordinator_->start(scheduler_, getRemainingTime());
}

// A new socket manager wraps the connected socket for each exchange. The data coordinator is reset
// before the request is copied into it, and the host's policy then edits that copy. A null address
// gives an empty host, and a null policy leaves the request as copied.
void JHttpCifoCoordinator::runExchange(const jscheduler::JSocketPtr& socket, int32_t index) {
    const auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
    manager->setSocket(socket);
    dataCoordinator_->reset();
    request_.copyTo(dataCoordinator_->getRequest());
    const JAddressPtr address = getAddress(static_cast<uint32_t>(index));
    const QDString host = address != nullptr ? address->getHostOrAddressText() : QDString();
    if (const jhttp::IHttpPolicyPtr policy = config_->createHttpPolicy(host.c_str())) {
        policy->applyTo(dataCoordinator_->getRequest());
    }
    dataCoordinator_->setListener(this);
    dataCoordinator_->setBodyListener(this);
    dataCoordinator_->setSocketManager(manager);
    dataCoordinator_->setAuthFactory(createAuthFactoryForSpec(
        spec_->authInfo, authProvider_, getCredentialsPartyId(*spec_, address.get()), spec_->type));
    dataCoordinator_->start(scheduler_, getRemainingTime());
}

// The connect coordinator builds the failure from the code; the index goes to the listener
// unchanged.
void JHttpCifoCoordinator::handleConnectionFailed(QDResultCode code, int32_t index) {
    listener_->handleHttpCifoFailed(connectCoordinator_->getFailure(code), index);
}

// The reader is kept for readBody. The deadline is cancelled here, so reading the body is not
// bounded by it.
void JHttpCifoCoordinator::handleResponseHeaders(const jhttp::JHttpResponse& response,
                                                 jhttp::IHttpBodyReader* reader) {
    bodyReader_ = reader;
    cancelTimeout();
    listener_->handleHttpCifoResponseHeaders(response, reader);
}

void JHttpCifoCoordinator::handleBodyDataAvailable() {
    listener_->handleHttpCifoBodyDataAvailable();
}

void JHttpCifoCoordinator::handleHttpCompleted() {
    listener_->handleHttpCifoCompleted();
}

// -1: an exchange failure is tied to no address index.
void JHttpCifoCoordinator::handleHttpFailed(const QDResult& result) {
    listener_->handleHttpCifoFailed(result, -1);
}

void JHttpCifoCoordinator::handleHttpCancelled() {
    // The exchange's own time-out, on the same deadline, may fire just before this one.
    cancelTimeout();
    listener_->handleHttpCifoTimedOut();
}

// The timer's own expiry: both sub-coordinators are cancelled and the listener hears of the
// time-out once.
void JHttpCifoCoordinator::_onTimeout() {
    connectCoordinator_->cancelConnect();
    dataCoordinator_->cancel();
    listener_->handleHttpCifoTimedOut();
}

}  // namespace sockets::jinet
