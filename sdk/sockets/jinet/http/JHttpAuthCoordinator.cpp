/*
 * Drives one HTTP exchange on a stage director and answers 407 proxy challenges through an auth
 * session made by factory_. start either runs the send and receive stages at once or starts a
 * session, which calls back into onAuthHeader, onAuthFailed, onAuthAborted or
 * onCredentialsTimeout. onStagesCompleted routes by status: 407 to _handleChallenge, anything but
 * 200 to failure, 200 to the listener. On 200 it may first drain the body once. Before each
 * resend, onAuthHeader rebuilds the stage list and decides whether the last answer's body is
 * drained and whether the connection is replaced. Every ending path cancels the session.
 */
#include "sockets/jinet/http/JHttpAuthCoordinator.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpStageDiscardResponseBody.h"
#include "sockets/jinet/connect/JDirectReconnectorStage.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

namespace {

// The only status onStagesCompleted treats as a challenge.
constexpr uint32_t kProxyAuthStatus = 407;

// The challenge field of an answer with status, and the field the request answers it in.
const char* challengeHeader(uint32_t status) {
    // Keyed on 407: 407 gives "Proxy-Authenticate" and "Proxy-Authorization"; any other status,
    // such as 401, gives the origin-server pair.
    return status == kProxyAuthStatus ? "Proxy-Authenticate" : "WWW-Authenticate";
}
const char* authorizationHeader(uint32_t status) {
    return status == kProxyAuthStatus ? "Proxy-Authorization" : "Authorization";
}

// The "Content-Length" of response; 0 when absent or not a number.
uint64_t contentLengthOf(const jhttp::JHttpResponse& response) {
    uint64_t length = 0;
    // A parse error yields 0, so a body with a malformed length is never drained on success.
    if (jhttp::JHttpHeaderInterpreter(response.getHeaders()).getContentLength(length)._isQDResultError()) {
        return 0;
    }
    return length;
}

// The peer announced that it closes the connection after this answer: a whole value "close".
bool announcesClose(const jhttp::JHttpResponse& response) {
    const jhttp::JHttpHeaderInterpreter fields(response.getHeaders());
    // Either field suffices; containsHeaderValue decides what counts as the whole value "close".
    return fields.containsHeaderValue("Connection", QDString("close")) ||
           fields.containsHeaderValue("Proxy-Connection", QDString("close"));
}

}  // namespace

// Makes the director first so the coordinator can be built on it. The director holds only a
// weak_ptr back, so it doesn't keep the coordinator alive. Either allocation failing gives
// eNoMemory and leaves out unchanged.
QDResult JHttpAuthCoordinator::create(std::shared_ptr<JHttpAuthCoordinator>& out) {
    const JStageDirectorPtr director(new (std::nothrow) jscheduler::JStageDirector());
    if (director == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JHttpAuthCoordinator> coordinator(new (std::nothrow) JHttpAuthCoordinator(director));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(coordinator));
    out = std::move(coordinator);
    return QDError::eNoError;
}

JHttpAuthCoordinator::JHttpAuthCoordinator(const JStageDirectorPtr& director)
    : JHttpCoordinatorBase(director) {}

JHttpAuthCoordinator::~JHttpAuthCoordinator() {
    cancelSession();
}

// Resets the drain flag so each run may drain once. It cancels and drops any earlier session
// before choosing a path. Without a factory, the stages start at once with the remaining time.
// With one, the session gets the request and answers later through the listener callbacks; a null
// session fails as "Authentication aborted".
void JHttpAuthCoordinator::start(IScheduler* scheduler, uint32_t timeoutMs) {
    _prepareStart(scheduler, timeoutMs);
    bodyDiscarded_ = false;
    cancelSession();
    session_.reset();
    if (factory_ == nullptr) {
        const QDResult added = _addSendReceiveStages();
        if (added._isQDResultError()) {
            _fail(added);
            return;
        }
        getDirector()->start(scheduler, getRemainingTime());
        return;
    }
    session_ = factory_->createSession();
    if (session_ == nullptr) {
        _fail(QDResult(QDNetworkError::eAuthError, "Authentication aborted", QD_LOCATION));
        return;
    }
    session_->setListener(this);
    session_->start(scheduler, getRemainingTime(), &getRequest());
}

void JHttpAuthCoordinator::cancel() {
    cancelSession();
    JHttpCoordinatorBase::cancel();
}

// Reached each time the stage list finishes, including after the drain stage that this method
// itself appends.
void JHttpAuthCoordinator::onStagesCompleted() {
    jhttp::JHttpResponse& response = getResponse();
    const uint32_t status = response.getStatusCode();
    if (status == kProxyAuthStatus) {
        _handleChallenge();
        return;
    }
    if (status != 200) {
        _failWithHttpStatus();
        return;
    }
    // The flag is set before draining, so the second completion, after the drain stage, skips
    // straight to the listener.
    if (discardBodyOnSuccess_ && !bodyDiscarded_) {
        bodyDiscarded_ = true;
        const uint64_t length = contentLengthOf(response);
        // A zero or unparseable length goes straight to the listener with no drain.
        if (length != 0) {
            // The drain stage reads the head as it came; the listener hears that nothing follows it.
            const jhttp::JHttpResponse head = response;
            jhttp::JHttpHeaderEditor(response.getHeaders()).setHeader("Content-Length", "0");
            // Clears the finished stages so the director restarts with the drain stage alone,
            // keeping the connection open.
            getDirector()->clearStages();
            const QDResult added = appendDrainStage(head, length, true);
            if (added._isQDResultError()) {
                _fail(added);
                return;
            }
            getDirector()->start(scheduler_, getRemainingTime());
            return;
        }
    }
    // The time-out is cancelled before reporting, so it can't fire a second report after
    // completion.
    cancelTimeout();
    getListener()->handleHttpCompleted(response);
}

void JHttpAuthCoordinator::onStagesAborted() {
    cancelSession();
    JHttpCoordinatorBase::onStagesAborted();
}

void JHttpAuthCoordinator::_onTimeout() {
    cancelSession();
    JHttpCoordinatorBase::_onTimeout();
}

void JHttpAuthCoordinator::_fail(QDResult result) {
    cancelSession();
    JHttpCoordinatorBase::_fail(std::move(result));
}

// Only eNoAccess is rewritten with the last answer's status and reason. For example, a 407 "Proxy
// Authentication Required" gives "Authentication refused: 407 Proxy Authentication Required".
// Every other code fails as given.
void JHttpAuthCoordinator::onAuthFailed(const QDResult& result) {
    if (result.getCode() != QDError::eNoAccess) {
        _fail(result);
        return;
    }
    const jhttp::JHttpResponse& refusal = getResponse();
    const std::string line = "Authentication refused: " + std::to_string(refusal.getStatusCode()) + " " +
                             refusal.getReasonPhrase().c_str();
    _fail(QDResult(result, QDNetworkError::eAuthError, line.c_str(), QD_LOCATION));
}

void JHttpAuthCoordinator::onAuthAborted() {
    _fail(QDResult(QDNetworkError::eAuthError, "Authentication aborted", QD_LOCATION));
}

// Sets the authorization field chosen by the factory's status, or removes it when the session
// gives an empty value, then rebuilds the stage list from scratch.
void JHttpAuthCoordinator::onAuthHeader(const QDString& value) {
    const uint32_t status = factory_->getStatus();
    jhttp::JHttpHeaderEditor fields(getRequest().getHeaders());
    if (value.getLength() == 0) {
        fields.removeHeader(authorizationHeader(status));
    } else {
        fields.setHeader(authorizationHeader(status), value);
    }
    getDirector()->clearStages();

    // Only the challenge just answered leaves its body and its verdict on the connection to this
    // step. The answer of an earlier run may have had its body read by whoever took it (a data
    // coordinator's body stage), so its connection goes by the send stage's reuse rule instead.
    jhttp::JHttpResponse& last = getResponse();
    // The connection is judged only when a socket is still attached and the last answer was itself
    // a 407.
    if (last.getSocket() != nullptr && last.getStatusCode() == kProxyAuthStatus) {
        jhttp::JHttpBodyFraming framing;
        // A framing that cannot be derived counts as unframed, which forces a reconnect below.
        const bool framed = !jhttp::JHttpBodyFraming::derive(last, framing)._isQDResultError();
        // Starts from the peer's close announcement; the framing checks can only add to it.
        bool reconnect = announcesClose(last);
        if (framed && framing.hasBody()) {
            // A body left on the connection would be read as the next answer's head; the drain stage
            // gets the connection, which the send stage must then not close on its own verdict.
            const QDResult added = appendDrainStage(last, framing.getLength(), false);
            if (added._isQDResultError()) {
                _fail(added);
                return;
            }
            releaseSocket();
        } else if (!framed || !framing.endsBeforeClose()) {
            // A body that runs until the close cannot be told from the next answer: a new connection.
            reconnect = true;
        }
        // Stages run in the order added: drain if any, reconnect if any, then send and receive.
        if (reconnect) {
            const QDResult added = appendReconnectStage();
            if (added._isQDResultError()) {
                _fail(added);
                return;
            }
        }
    }
    // Runs on every path, including when no socket or no 407 was left to judge.
    const QDResult added = _addSendReceiveStages();
    if (added._isQDResultError()) {
        _fail(added);
        return;
    }
    getDirector()->start(scheduler_, getRemainingTime());
}

// Calls the base time-out handler directly, bypassing this class's _onTimeout and its
// cancelSession.
void JHttpAuthCoordinator::onCredentialsTimeout() {
    cancelTimeout();
    JHttpCoordinatorBase::_onTimeout();
}

// Fails without a factory, or when the factory's status differs from the answer's. It otherwise
// picks the first challenge, in the order the fields came, that the factory supports. If none is
// supported, it fails as "<scheme> authentication failed".
void JHttpAuthCoordinator::_handleChallenge() {
    if (factory_ == nullptr) {
        _fail(QDResult(QDNetworkError::eAuthError, "No authenticator", QD_LOCATION));
        return;
    }
    const jhttp::JHttpResponse& response = getResponse();
    if (factory_->getStatus() != response.getStatusCode()) {
        _fail(QDResult(QDNetworkError::eAuthError, "Nested authentication not supported", QD_LOCATION));
        return;
    }
    std::vector<QDString> challenges;
    jhttp::JHttpHeaderInterpreter(response.getHeaders())
        .getHeaderValues(challengeHeader(response.getStatusCode()), challenges);
    const QDString* chosen = nullptr;
    for (const QDString& challenge : challenges) {
        if (factory_->supportsChallenge(challenge)) {
            chosen = &challenge;
            break;
        }
    }
    if (chosen == nullptr) {
        const std::string text = std::string(factory_->getSchemeName()) + " authentication failed";
        _fail(QDResult(QDNetworkError::eAuthError, text.c_str(), QD_LOCATION));
        return;
    }
    if (getRemainingTime() == 0) {
        // The pending time-out would report a second time.
        cancelTimeout();
        _onTimeout();
        return;
    }
    session_->handleChallenge(*chosen);
}

// The stage gets the head so it can frame the body, and reads at most limit bytes. keepConnection
// is true when draining a 200 answer and false when draining a 407 body before a resend.
QDResult JHttpAuthCoordinator::appendDrainStage(const jhttp::JHttpResponse& head, uint64_t limit,
                                                bool keepConnection) {
    const std::shared_ptr<jhttp::JHttpStageDiscardResponseBody> drain(
        new (std::nothrow) jhttp::JHttpStageDiscardResponseBody());
    if (drain == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    drain->setDiscardLimit(limit);
    drain->setKeepConnection(keepConnection);
    drain->setSocketManager(getSocketManager());
    drain->setIoTimeout(getIoTimeout());
    drain->handleResponse(head);
    getDirector()->addStage(drain);
    return QDError::eNoError;
}

// Appended so the next send and receive run on a new connection made with the same configuration
// and socket manager.
QDResult JHttpAuthCoordinator::appendReconnectStage() {
    const std::shared_ptr<JDirectReconnectorStage> reconnect(new (std::nothrow) JDirectReconnectorStage());
    if (reconnect == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    reconnect->setInetConfig(config_);
    reconnect->setConnectManager(getSocketManager());
    getDirector()->addStage(reconnect);
    return QDError::eNoError;
}

// Cancels without dropping session_; start is where the pointer is reset.
void JHttpAuthCoordinator::cancelSession() {
    if (session_ != nullptr) {
        session_->cancel();
    }
}

}  // namespace sockets::jinet
