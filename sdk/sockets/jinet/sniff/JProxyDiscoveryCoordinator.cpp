/*
 * Runs one proxy discovery at a time. create builds the coordinator around its own parallel
 * director and wires the resolver and the script collector to it. start clears what an earlier run
 * left behind and queues a fresh sniffer from each creator. Sniffers report proxies to the
 * resolver, whose look-ups join the same director. The director's finish and time-out callbacks
 * end the run by telling the listener once.
 */
#include "sockets/jinet/sniff/JProxyDiscoveryCoordinator.h"

#include <new>
#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/sniff/JProxySnifferBase.h"

namespace sockets::jinet {

QDResult JProxyDiscoveryCoordinator::create(std::shared_ptr<JProxyDiscoveryCoordinator>& out) {
    jscheduler::JParallelDirectorPtr director;
    QD_RETURN_IF_ERROR(jscheduler::JParallelDirector::create(director));
    std::shared_ptr<JProxyDiscoveryCoordinator> coordinator(
        new (std::nothrow) JProxyDiscoveryCoordinator(CreateTag(), director));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The director holds its listener weakly, because a strong reference back to the coordinator,
    // which owns the director, would keep both alive.
    director->setListener(std::weak_ptr<jscheduler::IParallelDirectorListener>(coordinator));
    out = std::move(coordinator);
    return QDError::eNoError;
}

JProxyDiscoveryCoordinator::JProxyDiscoveryCoordinator(CreateTag /*unused*/,
                                                       jscheduler::JParallelDirectorPtr director)
    : director_(std::move(director)) {
    resolver_.setDirector(director_);
    scriptCollector_.setDirector(director_);
    scriptCollector_.setResolver(&resolver_);
}

void JProxyDiscoveryCoordinator::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    // Queued tasks and unresolved holders from an ended run are dropped first, so a look-up the
    // time-out cut short is made afresh in this run rather than forgotten.
    director_->clearPending();
    resolver_.dropUnresolved();
    if (snifferCreators_ != nullptr) {
        for (const IProxySnifferCreatorPtr& creator : *snifferCreators_) {
            const std::shared_ptr<JProxySnifferBase> sniffer =
                creator->createSniffer(&resolver_, &scriptCollector_);
            // A creator may return null instead of a sniffer, and that creator is then skipped.
            if (sniffer != nullptr) {
                director_->addTask(sniffer);
            }
        }
    }
    director_->start(scheduler, timeoutMs);
}

void JProxyDiscoveryCoordinator::stop() {
    director_->stop();
}

QDString JProxyDiscoveryCoordinator::getDescription() const {
    // A null list and an empty list both give "(none)"; two creators named Firefox and Registry
    // give "Firefox;Registry".
    if (snifferCreators_ == nullptr || snifferCreators_->empty()) {
        return "(none)";
    }
    std::string names;
    for (const IProxySnifferCreatorPtr& creator : *snifferCreators_) {
        if (!names.empty()) {
            names += ";";
        }
        names += creator->getName();
    }
    return QDString(names.c_str());
}

// decided is ignored, so the listener hears the same way whether the tasks ended or the time-out
// did.
void JProxyDiscoveryCoordinator::onParallelTasksFinished(bool /*decided*/) {
    if (listener_ != nullptr) {
        listener_->proxyDiscoveryCompleted();
    }
}

void JProxyDiscoveryCoordinator::onParallelTimeout() {
    onParallelTasksFinished(false);
}

// There is nothing to feed here, because every sniffer was queued in start.
void JProxyDiscoveryCoordinator::onParallelCapacityAvailable() {}

}  // namespace sockets::jinet
