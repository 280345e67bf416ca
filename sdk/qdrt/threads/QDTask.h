// A named unit of work with an identifier, a completion event and a result. Its poster hands it
// to a worker thread or a pool by shared pointer and may wait on its completion; a thread runs
// it at most once. Derived classes supply run (and may react to a failure in onFailure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDEvent.h"

class QDThread;

class QDTask : private QDNoncopyable {
public:
    // The actions onFailure answers to a worker thread.
    static constexpr uint32_t kGoOn = 0;
    static constexpr uint32_t kEndWithTaskResult = 1;
    static constexpr uint32_t kEndWithSuccess = 2;

    // name is also the name of the completion event; it may be null.
    QDTask(const char* name, int32_t id);
    virtual ~QDTask();

    // The work, on the given thread.
    virtual QDResult run(QDThread* thread) = 0;
    // Called by execute when run did not answer 2000; the answer tells a worker thread what to do
    // next (kGoOn, kEndWithTaskResult, kEndWithSuccess). The default logs the result as a warning
    // (unless it is 2000) and goes on.
    virtual uint32_t onFailure(QDResult& result);

    // Runs task on the calling thread, which carries the name "<thread>(<task>)(<id>)" meanwhile,
    // lets it react to a failure (*action), and sets its completion event. Answers the task's result.
    static QDResult execute(QDTask* task, QDThread* thread, uint32_t* action);
    // Waits up to ms for an interrupt of thread; *interrupted tells whether one came.
    static void sleep(uint32_t ms, bool* interrupted, QDThread* thread);

    int32_t getId() const { return _id; }
    QDString getName() const { return _evDone.getName(); }
    // Set once the task has been run.
    QDEvent& getDoneEvent() { return _evDone; }
    // 2013 (eIncomplete) until the task has run, then the result of run. Read it after the
    // completion event.
    QDResult getResult() const { return _result; }

protected:
    int32_t _id;       // the poster's identifier
    QDEvent _evDone;   // manual reset, named after the task
    QDResult _result;  // written by the running thread before _evDone is set

private:
    friend class QDDynamicPoolWorkerThread;

    // Writes the name a thread carries while it runs this task, "<threadName>(<task>)(<id>)", into
    // out, cut to size - 1 bytes and ended by a NUL as snprintf would cut it, and answers out.
    const char* runningThreadName(const char* threadName, char* out, size_t size) const;
};

using QDTaskPtr = std::shared_ptr<QDTask>;
