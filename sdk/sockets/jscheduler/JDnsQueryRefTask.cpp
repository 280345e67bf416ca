/*
 * Runs the look-up's completion on the scheduler thread: executeTask only calls notifyListener,
 * which locks the weak listener once and reports either the task's failure or the two address
 * lists.
 */
#include "sockets/jscheduler/JDnsQueryRefTask.h"

#include "qdrt/core/QDResultCode.h"

namespace sockets::jscheduler {

void JDnsQueryRefTask::clearListener() {
    listener_.reset();
}

void JDnsQueryRefTask::notifyListener() {
    const std::shared_ptr<IDnsQueryListener> listener = listener_.lock();
    if (listener == nullptr) {
        return;
    }
    const QDResult result = getResult();
    if (result.getCode() != QDError::eNoError) {
        listener->onDnsQueryFailed(result);
        return;
    }
    listener->onDnsQueryResolved(ipv4_, ipv6_);
}

void JDnsQueryRefTask::executeTask(IScheduler* /*scheduler*/) {
    notifyListener();
}

}  // namespace sockets::jscheduler
