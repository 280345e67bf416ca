/*
 * Runs one detection plan per start: start checks its dependencies, builds a JPlanTarget from the
 * spec and extra, installs a socket creator and lets the family's buildPlan compose the stages. It
 * then runs them on the detector's own director under the run limit. Director callbacks map
 * completion to success and abort or failure to failure, while the families override the failure
 * path. Success and failure both end with taskEnded, whereas cancel only returns the detector to
 * idle.
 */
#include "sockets/jinet/detect/JLinearDetectorBase.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JDetectStageSubmitter.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"
#include "sockets/jinet/protocol/JPlanTarget.h"

namespace sockets::jinet {

// The record's manager, spec and extra go to JConnectDetectorBase; only the director is kept here.
JLinearDetectorBase::JLinearDetectorBase(const Record& record)
    : JConnectDetectorBase(record.manager, record.spec, record.extra), director_(record.director) {}

void JLinearDetectorBase::start(jscheduler::IScheduler* scheduler) {
    // config_, address_ and collector_ are not in the record; they must have been set before
    // start.
    QD_REQUIRE(config_ != nullptr && address_ != nullptr && collector_ != nullptr);
    state_ = eRunning;
    const QDString description = describe();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Trying %s", description.c_str());
    // Clearing first drops any stages left from an earlier or cancelled run, so a restart builds a
    // fresh plan.
    director_->clearStages();
    // The director holds the detector weakly, so the detector must already be owned by a
    // shared_ptr or shared_from_this throws.
    director_->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(shared_from_this()));
    spec_->protocol = protocol_;

    JPlanTarget target;
    target.tls = callsForTls();
    // Only a candidate to be verified asks the plan for its ping stage.
    target.ping = extra_->verified;
    target.byName = spec_->resolveByName;
    target.strict = true;
    target.useIpv6 = spec_->ipv6;
    target.address = address_;
    target.serverId = serverId_;
    target.spec = spec_;
    // Each stage goes through this submitter, which produces the "Detect: <type> to <description>"
    // log lines.
    target.stageSubmitter = std::make_shared<JDetectStageSubmitter>(description, director_);

    // The socket creator has to be installed before the builder uses the manager.
    if (spec_->isTcp()) {
        manager_->setSocketCreator(config_->createTcpSocketCreator(false));
    } else {
        manager_->setSocketCreator(config_->createUdpSocketCreator());
    }
    JPlanBuilder builder(config_, &target);
    builder.setSocketManager(manager_);
    // The family's buildPlan calls buildConnectStages and then appends its own TLS or ping stages.
    buildPlan(builder);
    // A plan that lost a stage would report a way it never tried; one without its TLS would
    // report a clear connection as a TLS one.
    const QDResult check = builder.checkPlan();
    // A refused plan runs nothing: the director is cleared and fail() aborts the manager and
    // reports inside start.
    if (check._isQDResultError()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JLinearDetectorBase: plan for %s refused: %s",
                      description.c_str(), check.getText());
        director_->clearStages();
        fail();
        return;
    }
    // Ping times from a previous run are cleared only once the plan is accepted.
    extra_->pingTimes.clear();
    // Captured after buildPlan so the flags reflect the plan's sockets.
    extra_->socketFlags = manager_->getSocketFlags();
    director_->start(scheduler, kRunLimitMs);
}

void JLinearDetectorBase::cancel() {
    // Only a running detector goes back to idle; a finished one keeps its succeeded or failed
    // state. Nothing is reported either way.
    if (state_ == eRunning) {
        state_ = eIdle;
    }
    // Aborting both the connections and the director stops the run; the director then reports
    // cancellation, which onStagesCancelled ignores.
    manager_->abort();
    director_->cancel();
}

void JLinearDetectorBase::onStagesCompleted() {
    succeed();
}

// The families override this to turn some results into candidates.
void JLinearDetectorBase::onStagesFailed(QDResult /*result*/) {
    fail();
}

// Cancellation comes from cancel(), which has already set the state, so there is nothing to
// report.
void JLinearDetectorBase::onStagesCancelled() {}

void JLinearDetectorBase::onStagesAborted() {
    fail();
}

bool JLinearDetectorBase::productSwitchB() const {
    return config_->getProductSwitchB();
}

bool JLinearDetectorBase::callsForTls() const {
    // For example, port 443 gives TLS, port 80 never does, and port 8443 does only with switch B
    // on.
    return spec_->port == kTlsPort || (productSwitchB() && spec_->port != kPlainPort);
}

void JLinearDetectorBase::succeed() {
    reportSuccess();
    taskEnded();
}

void JLinearDetectorBase::fail() {
    // The connect manager is aborted first so no socket outlives a failed run.
    manager_->abort();
    failKeepingConnection();
}

void JLinearDetectorBase::succeedAsDirectOnPlainPort() {
    spec_->type = productSwitchB() ? eConnectionSsl : eConnectionDirect;
    spec_->port = kPlainPort;
    // Marks the candidate as worth waiting longer for a better one.
    extraWait_ = true;
    succeed();
}

// Used by the families when the stages failed on their own, so the connect manager is left as it
// is.
void JLinearDetectorBase::failKeepingConnection() {
    reportFailure();
    taskEnded();
}

}  // namespace sockets::jinet
