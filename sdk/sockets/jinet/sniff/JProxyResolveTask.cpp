/*
 * Wraps one host look-up as a director task. start runs the DNS helper, each outcome goes to the
 * holder if it still exists, and the task then ends itself.
 */
#include "sockets/jinet/sniff/JProxyResolveTask.h"

#include <utility>

namespace sockets::jinet {

JProxyResolveTask::JProxyResolveTask(std::weak_ptr<IProxyResolveListener> holder, const QDString& host)
    : holder_(std::move(holder)), host_(host) {}

void JProxyResolveTask::start(jscheduler::IScheduler* scheduler) {
    scheduler_ = scheduler;
    resolve(host_, scheduler);
}

// Relies on the scheduler that start saved.
void JProxyResolveTask::cancel() {
    JDnsResolveHelperBase::cancel(scheduler_);
}

void JProxyResolveTask::onDnsQueryResolved(const jscheduler::TIpv4List& ipv4,
                                           const jscheduler::TIpv6List& ipv6) {
    reset();
    if (const std::shared_ptr<IProxyResolveListener> holder = holder_.lock()) {
        // Only the first address of each family is passed on. An empty list becomes 0 or an
        // all-zero IPV6, which the holder treats as not found.
        holder->handleProxyResolved(ipv4.empty() ? 0 : ipv4.front(),
                                    ipv6.empty() ? jscheduler::IPV6{} : ipv6.front());
    }
    // The task ends after the holder has been told, whether or not the holder still exists.
    taskEnded();
}

void JProxyResolveTask::onDnsQueryFailed(const QDResult& failure) {
    reset();
    if (const std::shared_ptr<IProxyResolveListener> holder = holder_.lock()) {
        holder->handleProxyResolveFailed(failure);
    }
    taskEnded();
}

}  // namespace sockets::jinet
