/*
 * Runs one CDA Verify by driving a spec verifier that the coordinator owns and listens to. The
 * setters hand configuration, credentials, compiler and spec to that verifier. start then moves
 * the registry cursor, fetches the address's group data and launches verification. The verifier's
 * callbacks turn into exactly one listener report.
 */
#include "sockets/jinet/cda/JCdaVerifyCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/cda/JCdaEmptyAddress.h"

namespace sockets::jinet {

JCdaVerifyCoordinator::JCdaVerifyCoordinator(std::shared_ptr<JSpecVerifier> verifier)
    : verifier_(std::move(verifier)) {}

QDResult JCdaVerifyCoordinator::create(std::shared_ptr<JCdaVerifyCoordinator>& out) {
    // Cleared first, so a failure below leaves the caller with no coordinator.
    out.reset();
    std::shared_ptr<JSpecVerifier> verifier;
    QD_RETURN_IF_ERROR(JSpecVerifier::create(verifier));
    // nothrow turns an allocation failure into eNoMemory instead of an exception.
    out.reset(new (std::nothrow) JCdaVerifyCoordinator(std::move(verifier)));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // Only now is the coordinator's address known; the verifier reports back through the privately
    // inherited listener.
    out->verifier_->setListener(out.get());
    return QDError::eNoError;
}

void JCdaVerifyCoordinator::setConfig(JInetConfig* config) {
    config_ = config;
    verifier_->setConfig(config);
}

void JCdaVerifyCoordinator::setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
    verifier_->setAuthProvider(provider);
}

void JCdaVerifyCoordinator::setSpecCompiler(ISpecCompiler* compiler) {
    verifier_->setCompiler(compiler);
}

void JCdaVerifyCoordinator::setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) {
    spec_ = spec;
    extra_ = extra;
    verifier_->setSpec(spec, extra);
}

void JCdaVerifyCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t allottedMs) {
    const QDString description = address_->getDescription();
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "Started CDA Verify, address = %s, allotted time = %ums", description.c_str(), allottedMs);
    // A FULL CDA after this run starts at this address; one the registry does not hold moves nothing.
    static_cast<void>(registry_->seekToAddress(address_));
    auto dataBlock = std::make_shared<QDMemBlock>();
    // The result is ignored: for an address the registry does not hold, the fresh empty block is
    // passed on unchanged.
    static_cast<void>(registry_->findGroupData(address_, dataBlock));
    verifier_->setTarget(address_, dataBlock);
    verifier_->verify(scheduler, allottedMs);
}

void JCdaVerifyCoordinator::stop() {
    verifier_->cancel();
}

// The collector is fed before the listener is told, because the listener may release this
// coordinator inside verifyFinished; nothing is touched afterwards.
void JCdaVerifyCoordinator::specVerified() {
    collector_->addSpec(spec_, extra_);
    listener_->verifyFinished(address_);
}

void JCdaVerifyCoordinator::specFailed(const QDResult& /*failure*/) {
    reportFailure();
}

void JCdaVerifyCoordinator::specTimedOut() {
    reportFailure();
}

void JCdaVerifyCoordinator::reportFailure() {
    // Failure and time-out both report the empty address built from config_, so setConfig must
    // come before start.
    listener_->verifyFinished(makeCdaEmptyAddress(config_));
}

}  // namespace sockets::jinet
