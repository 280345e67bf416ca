/*
 * Fills in a manual connection spec by resolving its proxy host and port through the task's own
 * resolver, which reports back to the task. The task ends when the resolver either delivers a
 * proxy or gives up. cancel does nothing.
 */
#include "sockets/jinet/detect/JManualDetectTask.h"

#include <utility>

namespace sockets::jinet {

JManualDetectTask::JManualDetectTask(JConnectionSpecPtr spec, const JProxyHostPort& proxy)
    : spec_(std::move(spec)), proxy_(proxy) {
    // The task is its own collector, so addProxy and proxyUnresolved below receive the resolver's
    // results.
    resolver_.setCollector(this);
}

void JManualDetectTask::start(jscheduler::IScheduler* /*scheduler*/) {
    // The director is only known once the task runs, so it is handed over here rather than in the
    // constructor.
    resolver_.setDirector(getDirector());
    // The candidate's own rank and flags: those of a manual entry.
    resolver_.addProxy(proxy_, spec_->rank, spec_->detectionFlags);
}

void JManualDetectTask::cancel() {}

// The resolver's rank is ignored: the spec keeps the rank it was given with the manual entry.
void JManualDetectTask::addProxy(const JProxyDescriptor& proxy, const JSpecRank& /*rank*/,
                                 const JDetectionFlags& flags) {
    spec_->proxy = proxy;
    spec_->detectionFlags = flags;
    // One resolved proxy ends the task; later calls would end it again.
    taskEnded();
}

void JManualDetectTask::proxyUnresolved(const JProxyHostPort& /*proxy*/) {
    // Resolution failure also ends the task, leaving the spec's proxy unchanged.
    taskEnded();
}

}  // namespace sockets::jinet
