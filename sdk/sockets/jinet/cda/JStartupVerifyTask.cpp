/*
 * Adapts one spec verifier to a parallel task: create makes the verifier and sets the task as its
 * listener, start hands the verifier the director's remaining time, and each of the verifier's
 * three outcomes ends the task. Only a verified spec also reaches the startup listener, with the
 * kept address.
 */
#include "sockets/jinet/cda/JStartupVerifyTask.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

JStartupVerifyTask::JStartupVerifyTask(std::shared_ptr<JSpecVerifier> verifier)
    : verifier_(std::move(verifier)) {}

QDResult JStartupVerifyTask::create(std::shared_ptr<JStartupVerifyTask>& out) {
    out.reset();
    std::shared_ptr<JSpecVerifier> verifier;
    QD_RETURN_IF_ERROR(JSpecVerifier::create(verifier));
    // With nothrow, a failed allocation yields a null pointer and eNoMemory instead of an
    // exception.
    out.reset(new (std::nothrow) JStartupVerifyTask(std::move(verifier)));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The task owns the verifier, so this raw listener pointer lives no longer than the task.
    out->verifier_->setListener(out.get());
    return QDError::eNoError;
}

void JStartupVerifyTask::setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& dataBlock) {
    address_ = address;
    verifier_->setTarget(address, dataBlock);
}

void JStartupVerifyTask::start(jscheduler::IScheduler* scheduler) {
    verifier_->verify(scheduler, getRemainingTime());
}

void JStartupVerifyTask::cancel() {
    verifier_->cancel();
}

void JStartupVerifyTask::specVerified() {
    // The listener hears first; taskSucceeded comes last because the director may release the task
    // inside it.
    listener_->startupSpecVerified(address_);
    taskSucceeded();
}

void JStartupVerifyTask::specFailed(const QDResult& /*failure*/) {
    taskEnded();
}

void JStartupVerifyTask::specTimedOut() {
    taskEnded();
}

}  // namespace sockets::jinet
