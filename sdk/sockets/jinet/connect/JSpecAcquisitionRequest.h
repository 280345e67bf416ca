// One request of a client transaction binder with its connection-spec provider: the listener the provider is
// given, which passes the answer on to the binder while the binder lives, and the task that
// withdraws the request on the scheduler's thread when the binder is destroyed on another one.
//
// The provider names the request by this object's address, which stays taken until the
// withdrawal has run, so a later request can never be mistaken for it. The binder adds the request
// to its scheduler's triggered list when it asks and removes it when the request ends; setting
// the event (withdrawLater, any thread) makes the scheduler run the withdrawal. Owned by a shared
// pointer, held by the binder and the scheduler; the provider holds it weakly.
#pragma once

#include <memory>

#include "sockets/jinet/connect/IConnectionSpecListener.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JSpecAcquisitionRequest : public IConnectionSpecListener, public jscheduler::JTriggeredTaskBase {
public:
    // binder hears the answer; provider is asked, and told to withdraw, on scheduler.
    JSpecAcquisitionRequest(std::weak_ptr<IConnectionSpecListener> binder,
                            IConnectionSpecProviderPtr provider, jscheduler::IScheduler* scheduler);

    // On the scheduler's thread: passed on to the binder when it is still there.
    void handleSpecAcquired(const JConnectionSpecPtr& spec) override;
    void handleSpecAcquireFailed(const QDResult& failure) override;

    // Scheduler thread: tells the provider at once.
    void withdraw();
    // Any thread: the scheduler withdraws the request in its next triggered phase.
    void withdrawLater();

    // The triggered withdrawal.
    void executeTask(jscheduler::IScheduler* scheduler) override;

private:
    const std::weak_ptr<IConnectionSpecListener> binder_;
    const IConnectionSpecProviderPtr provider_;  // never empty
    jscheduler::IScheduler* const scheduler_;    // not owned; outlives the request's queue entry
};

}  // namespace sockets::jinet
