/*
 * Runs a task on a thread. execute renames the thread after the task, calls run, asks onFailure
 * what to do when the result is not eNoError, restores the thread name, and sets the manual-reset
 * done event, which stays set for later waiters. The running name is built in a stack buffer
 * without formatting.
 */
#include "qdrt/threads/QDTask.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
    // runningThreadName answers out itself, and the buffer lives until this call returns.
    QDThread::setCurrentThreadName(task->runningThreadName(threadName.c_str(), name, sizeof(name)), false);

    task->_result = task->run(thread);
    if (task->_result.getCode() != QDError::eNoError) {
        *action = task->onFailure(task->_result);
    }

    QDThread::setCurrentThreadName(threadName, false);
    // The event is set only after _result is stored and the name restored; the outcome of set goes
    // to qdReportResultIfError at error level.
    qdReportResultIfError(QDLogLevel::eError, task->_evDone.set(), QD_LOCATION);
    return task->_result;
}

void QDTask::sleep(uint32_t ms, bool* interrupted, QDThread* thread) {
    // thread is dereferenced, so it must not be null here.
    thread->waitForInterrupt(ms, interrupted);
}

const char* QDTask::runningThreadName(const char* threadName, char* out, size_t size) const {
    // A worker is renamed around every task it runs: the pieces are copied here rather than
    // formatted by snprintf, which costs several times more.
    char* next = out;
    // last is reserved for the NUL, so size must be at least 1, and every piece is clipped to the
    // room left. With thread "worker", event name "load" and id 7, the result is worker(load)(7).
    char* const last = out + size - 1;
    const auto append = [&next, last](const char* text, size_t length) {
        const size_t taken = std::min(length, static_cast<size_t>(last - next));
        std::memcpy(next, text, taken);
        next += taken;
    };
    // 12 bytes fit the longest int32, -2147483648, which is 11 characters.
    char id[12];  // a sign and ten digits
    const char* const idEnd = std::to_chars(id, id + sizeof(id), _id).ptr;
    append(threadName, std::strlen(threadName));
    append("(", 1);
    // copyName adds no terminator and copies at most the remaining room, which is the task name
    // given to the done event.
    next += _evDone.copyName(next, static_cast<size_t>(last - next));
    append(")(", 2);
    append(id, static_cast<size_t>(idEnd - id));
    append(")", 1);
    *next = '\0';
    return out;
}
