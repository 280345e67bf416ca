/*
 * Runs one connection attempt to one target. It checks the settings it was given, builds a stage
 * plan through the spec compiler, and runs that plan on its stage director. The stage director's
 * completion, failure, cancellation or abort is passed to the listener as connected, failed,
 * cancelled or timed out, tagged with this attempt's index. The socket manager holds the socket
 * during the run. It is released to the listener on success and aborted on every other outcome. An
 * optional extra record collects verification, response fields, ping times and socket flags.
 */
#include "sockets/jinet/connect/JConnectDirector.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/auth/JSpecAuthFactory.h"
#include "sockets/jinet/connect/JPingStageSubmitter.h"
#include "sockets/jinet/connect/JSimpleStageSubmitter.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"
#include "sockets/jinet/connect/JSpecNames.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"
#include "sockets/jinet/protocol/JPlanTarget.h"

namespace sockets::jinet {

namespace {

// The port on which a plan always ends in TLS, whatever the product switch says.
constexpr uint16_t kTlsPort = 443;

}  // namespace

QDResult JConnectDirector::create(std::shared_ptr<JConnectDirector>& out) {
    std::shared_ptr<jscheduler::ISocketConnectManager> manager;
    QD_RETURN_IF_ERROR(jscheduler::JSocketConnectManager::create(manager));
    // Allocations use nothrow new, so failure gives eNoMemory instead of an exception.
    const jscheduler::JStageDirectorPtr stageDirector(new (std::nothrow) jscheduler::JStageDirector());
    if (stageDirector == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JConnectDirector> director(new (std::nothrow) JConnectDirector(
        std::static_pointer_cast<jscheduler::JSocketConnectManager>(manager), stageDirector));
    if (director == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The stage director holds the director only weakly while the director owns it through a
    // shared pointer, so the two never keep each other alive.
    stageDirector->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(director));
    out = std::move(director);
    return QDError::eNoError;
}

JConnectDirector::JConnectDirector(std::shared_ptr<jscheduler::JSocketConnectManager> manager,
                                   jscheduler::JStageDirectorPtr stageDirector)
    : manager_(std::move(manager)), stageDirector_(std::move(stageDirector)) {}

void JConnectDirector::setSocketCreator(const std::shared_ptr<jscheduler::IJSocketCreator>& creator) {
    manager_->setSocketCreator(creator);
}

void JConnectDirector::setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& record) {
    spec_ = spec;
    record_ = record;
}

void JConnectDirector::setLogging(bool on, const QDString& prefix) {
    logging_ = on;
    logPrefix_ = prefix;
}

void JConnectDirector::connect(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    // Clears stages left from an earlier connect, so a second connect on the same director runs
    // only the new plan.
    stageDirector_->clearStages();
    const QDResult built = buildPlan();
    // A plan that cannot be built is reported right away as this attempt's failure, and no stage
    // runs.
    if (built._isQDResultError()) {
        getListener()->handleConnectFailed(getIndex(), built);
        return;
    }
    stageDirector_->start(scheduler, timeoutMs);
}

void JConnectDirector::cancel() {
    stageDirector_->cancel();
}

void JConnectDirector::onStagesCompleted() {
    if (verify_ && record_ != nullptr) {
        // Verification is marked only when the plan included the ping stage and the stages all
        // completed.
        record_->verified = true;
    }
    // The socket is the listener's from here on: a later connect must not close it.
    const jscheduler::JSocketPtr socket = manager_->getSocket();
    manager_->releaseSocket();
    getListener()->handleConnected(getIndex(), socket);
}

void JConnectDirector::onStagesFailed(QDResult result) {
    // Each outcome except completion first aborts the manager, which drops whatever socket it
    // holds before the listener hears.
    manager_->abort();
    getListener()->handleConnectFailed(getIndex(), result);
}

void JConnectDirector::onStagesCancelled() {
    manager_->abort();
    getListener()->handleConnectCancelled(getIndex());
}

// An abort from the stage director is what the listener hears as a time-out.
void JConnectDirector::onStagesAborted() {
    manager_->abort();
    getListener()->handleConnectTimeout(getIndex());
}

void JConnectDirector::handleResponse(const jhttp::JHttpResponse& response) {
    if (record_ != nullptr) {
        record_->assignFromResponse(response);
    }
}

void JConnectDirector::handleTimingEvent(uint32_t kind, uint32_t value) {
    // Only ping times are kept; other timing events are ignored.
    if (kind == kPingTime && record_ != nullptr) {
        record_->pingTimes.push_back(value);
    }
}

QDResult JConnectDirector::checkReady() const {
    // Each missing setting ends the build with a state error instead of a plan that dereferences
    // null.
    QD_CHECK_STATE(getSpecCompiler() != nullptr);
    QD_CHECK_STATE(getConfig() != nullptr);
    QD_CHECK_STATE(getTarget() != nullptr);
    QD_CHECK_STATE(spec_ != nullptr);
    return QDError::eNoError;
}

QDResult JConnectDirector::buildPlan() {
    QD_RETURN_IF_ERROR(checkReady());
    JPlanTarget target;
    // With forSsl false, port 443 or the product switch gives TLS. With forSsl true, no TLS stage
    // is planned here, even on port 443.
    target.tls = !forSsl_ && (spec_->port == kTlsPort || getConfig()->getProductSwitchB());
    target.ping = verify_;
    target.byName = spec_->resolveByName;
    target.useIpv6 = spec_->ipv6;
    target.address = getTarget();
    target.serverId = getServerId();
    target.httpRequest = httpRequest_;
    target.requestHandler = httpBodyListener_;
    target.responseListener = this;
    target.spec = spec_;
    // Both submitters feed the same stage director, and the ping submitter also reports timings
    // back to this director.
    target.stageSubmitter.reset(new (std::nothrow) JSimpleStageSubmitter(stageDirector_));
    target.pingSubmitter.reset(new (std::nothrow) JPingStageSubmitter(stageDirector_, this));
    if (target.stageSubmitter == nullptr || target.pingSubmitter == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The authenticator comes from the spec's auth info and the credentials party for this spec
    // and target.
    target.authenticator = createAuthFactoryForSpec(
        spec_->authInfo, getAuthProvider(), getCredentialsPartyId(*spec_, getTarget().get()), spec_->type);

    JPlanBuilder builder(getConfig(), &target);
    builder.setSocketManager(manager_);
    if (logging_) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%sCreating %s socket%s", logPrefix_.c_str(),
                      getConnectionTypeName(spec_->type), forSsl_ ? " for SSL" : "");
    }
    QDResult built = getSpecCompiler()->compileSpec(builder);
    if (!built._isQDResultError()) {
        // Whatever the compiler, a plan that lost a stage or its TLS never runs.
        built = builder.checkPlan();
    }
    // The socket flags are recorded even when compiling or checking failed, so the record shows
    // what the manager had set up.
    if (record_ != nullptr) {
        record_->socketFlags = manager_->getSocketFlags();
    }
    return built;
}

}  // namespace sockets::jinet
