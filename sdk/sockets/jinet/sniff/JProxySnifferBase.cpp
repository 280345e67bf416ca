/*
 * Runs the subclass's sniff synchronously inside start, then ends the task at once; cancel has
 * nothing to stop.
 */
#include "sockets/jinet/sniff/JProxySnifferBase.h"

namespace sockets::jinet {

void JProxySnifferBase::start(jscheduler::IScheduler* scheduler) {
    handleSniff(scheduler);
    taskEnded();
}

void JProxySnifferBase::cancel() {}

}  // namespace sockets::jinet
