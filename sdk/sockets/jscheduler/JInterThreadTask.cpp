#include "sockets/jscheduler/JInterThreadTask.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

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
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

}  // namespace sockets::jscheduler
