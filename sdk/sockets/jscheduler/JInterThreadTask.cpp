#include "sockets/jscheduler/JInterThreadTask.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"

namespace sockets::jscheduler {

JInterThreadTask::JInterThreadTask()
    : QDTask("JInterThreadTask", 0), JTriggeredTaskBase("JInterThreadTaskTrigger", true) {}

QDResult JInterThreadTask::run(QDThread* /*thread*/) {
    const QDResult result = executeInThread();
    complete(result);
    return result;
}

void JInterThreadTask::complete(const QDResult& result) {
    _result = result;
    // The scheduler is woken once the event is set, not while the set holds the event's locks.
    const JSchedulerWakeup::DeferScope wakeAfterSet;
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

}  // namespace sockets::jscheduler
