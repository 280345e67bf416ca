/*
 * Runs one authentication candidate. start arms the time-out, builds a log prefix, and then either
 * asks the credentials store first or connects at once through the stage's own connect director,
 * using copies of the spec and record. Credentials answers lead to the connection or to an end
 * report. The director's outcomes return through the private IConnectorListener methods, which
 * turn them into inverted reports. Every report except the time-out's own is preceded by
 * cancelling the time-out.
 */
#include "sockets/jinet/connect/JSpecAuthStage.h"

#include <cstdio>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

// The longest log prefix, in characters.
constexpr size_t kMaxPrefix = 128;

// Only these two codes mean the proxy turned the credentials down; any other code ends the
// sequence with that failure.
bool isRefusal(QDResultCode code) {
    return code == QDNetworkError::eAuthError || code == QDError::eNoAccess;
}

}  // namespace

const char* JSpecAuthStage::getSchemeName(uint32_t scheme) {
    static const char* const kNames[] = {"Basic", "Digest", "NTLM", "Kerberos", "Negotiate"};
    // Scheme 3 maps to kNames[2], "NTLM"; 0 and any value above 5 give an empty name.
    return scheme >= 1 && scheme <= 5 ? kNames[scheme - 1] : "";
}

const char* JSpecAuthStage::getCredentialKindName(uint32_t kind) {
    if (kind == 1) {
        return "logon";
    }
    return kind == 2 ? "user" : "unknown";
}

QDResult JSpecAuthStage::create(std::shared_ptr<JSpecAuthStage>& out) {
    JConnectDirectorPtr director;
    QD_RETURN_IF_ERROR(JConnectDirector::create(director));
    // The constructor is private, so the stage is made with new rather than make_shared; nothrow
    // turns an allocation failure into the null checked below.
    std::shared_ptr<JSpecAuthStage> stage(new (std::nothrow) JSpecAuthStage(director));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The director keeps only a raw pointer back to the stage that owns it.
    director->setListener(stage.get());
    out = std::move(stage);
    return QDError::eNoError;
}

QDResult JSpecAuthStage::init(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record,
                              const JAuthInfo& authInfo) {
    // Both copies are made before any member changes, so a failed allocation leaves the stage as
    // it was.
    JConnectionSpecPtr specCopy(new (std::nothrow) JConnectionSpec(*spec));
    JSpecExtraPtr recordCopy(new (std::nothrow) JSpecExtra(*record));
    if (specCopy == nullptr || recordCopy == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    specCopy->authInfo = authInfo;
    callerSpec_ = spec;
    callerRecord_ = record;
    specCopy_ = std::move(specCopy);
    recordCopy_ = std::move(recordCopy);
    return QDError::eNoError;
}

void JSpecAuthStage::initConnector(const JAddressPtr& target, uint32_t index,
                                   const std::shared_ptr<QDMemBlock>& serverId) {
    director_->init(target, index, serverId);
}

void JSpecAuthStage::setConfig(JInetConfig* config) {
    director_->setConfig(config);
    director_->setSocketCreator(config->createTcpSocketCreator(false));
}

void JSpecAuthStage::setSpecCompiler(ISpecCompiler* compiler) {
    director_->setSpecCompiler(compiler);
}

void JSpecAuthStage::setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
    authProvider_ = provider;
    director_->setAuthProvider(provider);
}

void JSpecAuthStage::setCredentialKeys(const JCredentialsKey& first, const JCredentialsKey& second) {
    firstKey_ = first;
    secondKey_ = second;
}

void JSpecAuthStage::start(jscheduler::IScheduler* scheduler) {
    startTimeout(scheduler, JStageBase::getRemainingTime());
    retries_ = 0;
    char prefix[kMaxPrefix + 1];
    // For scheme 3 and kind 2 the prefix reads "JSpecAuthStage[auth=NTLM, cred=user]: "; snprintf
    // cuts anything beyond kMaxPrefix characters.
    std::snprintf(prefix, sizeof(prefix),
                  "JSpecAuthStage[auth=%s, cred=%s]: ", getSchemeName(specCopy_->authInfo.scheme),
                  getCredentialKindName(specCopy_->authInfo.credentialKind));
    logPrefix_ = QDString(prefix);
    if (acquireFirst_) {
        acquireCredentials();
        return;
    }
    beginConnection();
}

void JSpecAuthStage::acquireCredentials() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sAcquire credentials", logPrefix_.c_str());
    const IUserCredentialsStorePtr& store = authProvider_->getCredentialsStore();
    // The aliasing constructor shares the stage's ownership but points at its listener base; the
    // store gets only a weak pointer, so a pending request does not keep the stage alive.
    const std::weak_ptr<IAcquireCredentialsListener> listener(
        std::shared_ptr<IAcquireCredentialsListener>(shared_from_this(), this));
    // Either call is given the time left on the stage's time-out as its own limit.
    if (promptAlways_) {
        store->promptCredentials(firstKey_, secondKey_, scheduler_, JTimeoutHelperT::getRemainingTime(),
                                 listener);
        return;
    }
    store->acquireCredentials(firstKey_, secondKey_, scheduler_, JTimeoutHelperT::getRemainingTime(),
                              listener);
}

void JSpecAuthStage::withdrawCredentialsRequest() {
    // Only a stage that acquires first can have asked the store, and before setup the provider or
    // the scheduler may still be null.
    if (acquireFirst_ && authProvider_ != nullptr && scheduler_ != nullptr) {
        authProvider_->getCredentialsStore()->cancelRequest(firstKey_, secondKey_, scheduler_, this);
    }
}

void JSpecAuthStage::beginConnection() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sBegin auth connection", logPrefix_.c_str());
    // The director works on the copies, so the caller's spec and record stay untouched unless the
    // connection succeeds.
    director_->setSpec(specCopy_, recordCopy_);
    director_->setForSsl(false);
    director_->setLogging(false, QDString());
    director_->setMarkVerified(true);
    director_->connect(scheduler_, JTimeoutHelperT::getRemainingTime());
}

void JSpecAuthStage::handleLogonCredentials() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sLogon credentials acquired", logPrefix_.c_str());
    beginConnection();
}

void JSpecAuthStage::handleCredentialsAcquired(const JCredentials& /*credentials*/) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sUser credentials acquired", logPrefix_.c_str());
    beginConnection();
}

void JSpecAuthStage::handleCredentialsCancelled() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sCredentials cancelled by the user",
                  logPrefix_.c_str());
    cancelTimeout();
    // Completed lets the stage director move on to the next candidate.
    notifyCompleted();
}

void JSpecAuthStage::handleCredentialsFailed(const QDResult& result) {
    result.logDebug("%sCredentials acquisition failed", logPrefix_.c_str());
    cancelTimeout();
    notifyCompleted();
}

void JSpecAuthStage::handleCredentialsTimeout() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sCredentials acquisition timeout",
                  logPrefix_.c_str());
    cancelTimeout();
    notifyCancelled();
}

void JSpecAuthStage::handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sAuth connection success", logPrefix_.c_str());
    cancelTimeout();
    *callerSpec_ = *specCopy_;
    *callerRecord_ = *recordCopy_;
    // By this point the caller's spec and record already hold the copies, including the authInfo
    // that worked. adviseTarget_ is dereferenced here, so it must have been set.
    adviseTarget_->adviseSocket(socket, index);
    // A failure carrying no error stops the stage director at this candidate.
    notifyFailed(QDResult(QDError::eNoError));
}

void JSpecAuthStage::handleConnectFailed(uint32_t /*index*/, const QDResult& cause) {
    if (isRefusal(cause.getCode())) {
        // retries_ counts from 0, so a prompting stage asks again after up to 5 refusals and gives
        // up on the 6th.
        if (acquireFirst_ && retries_ < kMaxRetries) {
            ++retries_;
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "%sInvalid proxy credentials: retry attempt %u", logPrefix_.c_str(), retries_);
            acquireCredentials();
            return;
        }
        if (acquireFirst_) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "%sInvalid proxy credentials: max retry limit reached", logPrefix_.c_str());
        } else {
            cause.logDebug("%sAuth connection failed", logPrefix_.c_str());
        }
        cancelTimeout();
        notifyCompleted();
        return;
    }
    cause.logDebug("%sAuth connection failed for other reasons", logPrefix_.c_str());
    cancelTimeout();
    notifyFailed(QDResult(cause));
}

void JSpecAuthStage::handleConnectCancelled(uint32_t /*index*/) {
    // The stage cancels its director only in cancel and _onTimeout, so this path stops the
    // time-out and reports nothing further.
    cancelTimeout();
}

void JSpecAuthStage::handleConnectTimeout(uint32_t /*index*/) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%sAuth connection timeout", logPrefix_.c_str());
    cancelTimeout();
    notifyCancelled();
}

void JSpecAuthStage::_onTimeout() {
    withdrawCredentialsRequest();
    // Both the credentials request and the connection are stopped, since either may be the step
    // under way.
    director_->cancel();
    notifyCancelled();
}

void JSpecAuthStage::cancel() {
    cancelTimeout();
    withdrawCredentialsRequest();
    director_->cancel();
}

}  // namespace sockets::jinet
