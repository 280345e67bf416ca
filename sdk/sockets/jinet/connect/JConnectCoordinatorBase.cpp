/*
 * Holds the settings shared by every connect attempt and hands them to each director before it
 * connects. The base turns a director's success into a stamped socket and one report to the
 * listener. It also keeps the last failure so that getFailure can give a binder the full result
 * behind a bare code. Subclasses decide which attempts run, and they call reportFailure for
 * failures and time-outs.
 */
#include "sockets/jinet/connect/JConnectCoordinatorBase.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JSocketConnectionDetails.h"

namespace sockets::jinet {

namespace {
// What a failed connection reports, whatever its code; only a proxy's refusal keeps its own text.
constexpr char kConnectionFailed[] = "Connection failed";
}  // namespace

void JConnectCoordinatorBase::setLogPrefix(const char* prefix) {
    // Cleared first, so a second call replaces the prefix instead of adding to it. For example,
    // "HTTPS connect" becomes "HTTPS connect: ".
    logPrefix_ = QDString();
    if (prefix != nullptr) {
        logPrefix_ += prefix;
        logPrefix_ += ": ";
    }
}

void JConnectCoordinatorBase::startAttempt(const JConnectDirectorPtr& director,
                                           jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    director->setAuthProvider(authProvider_);
    director->setConfig(config_);
    director->setSpecCompiler(compiler_);
    // Every director reports back to this coordinator, never to the binder directly.
    director->setListener(this);
    // No extra record is passed, so the director skips its verify, response and ping bookkeeping.
    director->setSpec(spec_, nullptr);
    director->setSocketCreator(creator_);
    director->setForSsl(forSsl_);
    // Called last, because connect builds the plan from the settings applied above.
    director->connect(scheduler, timeoutMs);
}

void JConnectCoordinatorBase::handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) {
    if (logging_) {
        const JAddressPtr address = getAddress(index);
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%sConnected to address[%u] %s:%u",
                      logPrefix_.c_str(), index, address != nullptr ? address->getDescription().c_str() : "",
                      static_cast<unsigned>(spec_->port));
    }
    // A director that completes its stages may still hand over a null socket. In that case only
    // the stamping is skipped.
    if (socket != nullptr) {
        jscheduler::JSocketConnectionDetails details;
        details.type = spec_->type;
        details.flags0 = spec_->detectionFlags.word0;
        details.flags1 = spec_->detectionFlags.word1;
        details.specSource = spec_->source;
        details.proxyIpv4 = spec_->proxy.ipv4;
        details.proxyPort = spec_->proxy.port;
        socket->setConnectionDetails(details);
    }
    // Stops the other attempts before the listener hears the result. A listener that destroys the
    // binder would otherwise leave attempts that could still report.
    cancel();
    listener_->handleConnectionEstablished(socket, static_cast<int32_t>(index));
}

QDResult JConnectCoordinatorBase::getFailure(QDResultCode code) const {
    // Only the code that was last reported gets the stored cause. Any other code gets a new
    // "Connection failed".
    if (failure_.getCode() == code) {
        return failure_;
    }
    return QDResult(code, kConnectionFailed, QD_LOCATION);
}

void JConnectCoordinatorBase::reportFailure(QDResultCode code, const QDResult& cause, int32_t index) {
    if (code == QDNetworkError::eAuthError) {
        // A refusal keeps the proxy's own result and text unchanged.
        failure_ = cause;
    } else if (cause.isTextEmpty()) {
        failure_ = QDResult(code, kConnectionFailed, QD_LOCATION);
    } else {
        // Wraps the cause under the reported code. For example, a time-out cause becomes the cause
        // of a "Connection failed".
        failure_ = QDResult(cause, code, kConnectionFailed, QD_LOCATION);
    }
    listener_->handleConnectionFailed(code, index);
}

}  // namespace sockets::jinet
