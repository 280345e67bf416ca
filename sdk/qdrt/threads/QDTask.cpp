#include "qdrt/threads/QDTask.h"

#include <cstdio>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDThread.h"

namespace {

// The running thread's name is formatted within this many bytes.
constexpr size_t kTaskThreadNameSize = 128;

}  // namespace

QDTask::QDTask(const char* name, int32_t id)
    : _id(id), _evDone(name, QDEvent::kManualReset, 0), _result(QDError::eIncomplete) {}

QDTask::~QDTask() = default;

uint32_t QDTask::onFailure(QDResult& result) {
    if (result.getCode() != QDError::eNoError) {
        qdLogResult(QDLogLevel::eWarning, nullptr, result, nullptr);
    }
    return kGoOn;
}

QDResult QDTask::execute(QDTask* task, QDThread* thread, uint32_t* action) {
    *action = kGoOn;
    const QDString threadName = thread != nullptr ? thread->getName() : QDString();
    char name[kTaskThreadNameSize];
    std::snprintf(name, sizeof(name), "%s(%s)(%d)", threadName.c_str(), task->getName().c_str(), task->_id);
    QDThread::setCurrentThreadName(QDString(name), false);

    task->_result = task->run(thread);
    if (task->_result.getCode() != QDError::eNoError) {
        *action = task->onFailure(task->_result);
    }

    QDThread::setCurrentThreadName(threadName, false);
    qdReportResultIfError(QDLogLevel::eError, task->_evDone.set(), QD_LOCATION);
    return task->_result;
}

void QDTask::sleep(uint32_t ms, bool* interrupted, QDThread* thread) {
    thread->waitForInterrupt(ms, interrupted);
}
