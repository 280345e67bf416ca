// The runtime's thread: a named POSIX thread made together with its object, held until start
// releases it, running the derived class's run, and reporting its end through a join event that
// other threads wait on (a QDThread is itself waitable: a wait ends when the thread has ended).
// It carries a stop request that the body polls or waits on, an interrupt that wakes a sleeping
// body, its state and the result of run. Owners end it with join, or with joinElseTerminate and
// joinElseTerminate2, which cancel a thread that does not end in time; a thread that cannot be
// ended stops the process unless a terminate handler is set.
//
// Termination is deferred cancellation: a body is stopped only at a cancellation point (a wait,
// a sleep, blocking I/O), where the stack unwinds through its destructors. Code on such a path
// that catches everything must rethrow abi::__forced_unwind.
//
// Also the calling thread's identity: its handle, its numeric id and handle equality.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/ITerminateHandler.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutex.h"
#include "qdrt/threads/QDSync.h"

class QDMutexLock;

class QDThread : public QDSync {
public:
    // The states of getState.
    static constexpr uint32_t kCreated = 1;
    static constexpr uint32_t kRunning = 2;
    static constexpr uint32_t kFinished = 3;

    // A stack size for the constructor; below 8192 bytes it is not applied.
    struct StackSize {
        explicit StackSize(int64_t value) : bytes(value) {}
        int64_t bytes;
    };

    // Each makes the platform thread at once; it waits for start. Without a name; named, the
    // second argument having no effect (the system's threads pass 3); named with a stack size.
    QDThread();
    QDThread(const char* name, uint32_t unused);
    QDThread(const char* name, StackSize stackSize);
    // A thread that still runs is terminated first (3000 ms); one never started is started with
    // its stop request set, so run is never called. Derived classes end their thread before their
    // own members go.
    ~QDThread() override;

    // The name of the thread, its log and platform name from start on, and of its state lock.
    void setName(const QDString& name) override;
    // Whether the thread has ended (join with time-out 0, which also joins it): eYes, eNo, or
    // 2001 for any failure of the join.
    QDResult tryAcquire() override;
    // eYes; nothing to give back.
    QDResult release() override;
    // Sets the stop request.
    virtual QDResult requestStop();
    virtual bool isStopRequested();
    virtual QDResult waitForStop(uint32_t timeoutMs);
    // The body, on the thread.
    virtual QDResult run() = 0;
    // Called on the ending thread after its end has been reported, unless the stop was requested
    // before start. Empty by default; an override may delete the object.
    virtual void onThreadExit();

    // Releases the created thread; returns once the thread has passed its start (its body has
    // begun, or been skipped because the stop was requested). A second start answers 3000.
    QDResult start();
    // Waits for the thread's end and joins it: 2024 when the time-out passes, 3002 on the thread
    // itself, 3001 for a thread never started when failIfNotStarted (otherwise the wait lasts
    // until it is started and ends).
    QDResult join(uint32_t timeoutMs, bool failIfNotStarted);
    QDResult join_(uint32_t timeoutMs, bool failIfNotStarted);
    // Joins, else terminates the thread (3000 ms), else ends the process (or calls the terminate
    // handler). The third argument has no effect.
    void joinElseTerminate(uint32_t timeoutMs, bool failIfNotStarted, int32_t unused);
    // Joins, else terminates the thread within terminateTimeoutMs; answers the failure instead of
    // ending the process.
    QDResult joinElseTerminate2(uint32_t timeoutMs, bool failIfNotStarted, uint32_t terminateTimeoutMs);
    // Ends the thread whatever its state and leaves it finished. The caller holds the state lock
    // through callerLock (which may be null); it is let go while this blocks.
    QDResult terminate_(QDMutexLock* callerLock, uint32_t timeoutMs);
    // Cancels the platform thread, waits up to timeoutMs for its end and joins it.
    QDResult cancel_(uint32_t timeoutMs);
    // For a started thread that nobody will join (it ends on its own, its object deleted there):
    // the process joins it at exit (QDExitJoiner). join still waits for its end, and the object
    // neither joins nor detaches the platform thread any more.
    void leaveJoinToExit();

    // eYes while running, eNo before start and after the end.
    QDResult isRunning();
    // kCreated, kRunning or kFinished.
    uint32_t getState();
    // eYes when the platform thread was made.
    QDResult isCreated();
    // eYes while there is a platform thread not yet joined.
    QDResult hasHandle();
    // The result of run; 2000 until then.
    QDResult getResult();
    void setResult(const QDResult& result);

    // Wakes one waitForInterrupt.
    QDResult interrupt();
    // Waits up to timeoutMs for an interrupt; *interrupted tells whether one came.
    void waitForInterrupt(uint32_t timeoutMs);
    void waitForInterrupt(uint32_t timeoutMs, bool* interrupted);

    // Priority levels 0 (lowest) to 6 (highest) of the default scheduling policy. Where that policy
    // has a single priority (Linux), both answer 2001 "schedule policy ... does not allow thread
    // priorities!". setPriority answers 2005 for a level above 6.
    QDResult setPriority(uint32_t level);
    QDResult getPriority(uint32_t* level);

    // Sleeps the calling thread; a cancellation point. 2000.
    static QDResult sleep(uint32_t ms);
    // Gives the calling thread its log name (with its id appended when asked; an empty name clears
    // it) and its platform name, the first 15 bytes of name cut at a character boundary.
    static void setCurrentThreadName(const QDString& name, bool appendThreadId);
    // The same for a C string, which need not be copied into a QDString first: null clears the log
    // name, as an empty QDString does.
    static void setCurrentThreadName(const char* name, bool appendThreadId);

    // A non-null handler is called in place of ending the process; null removes it.
    static void setTerminateHandler(const std::shared_ptr<ITerminateHandler>& handler);
    // Calls the terminate handler when one is set; otherwise sleeps 1000 ms and ends the process
    // with exit status 1.
    static void terminateProcess();

    // The calling thread's handle into *handle. eNoError.
    static QDResult getCurrentThreadHandle(pthread_t* handle);
    // The operating system's id of the thread behind handle (on Linux the kernel's thread id, as gettid
    // gives it). For a thread other than the caller this needs the C library's lookup; without it the
    // answer is the handle's own value.
    static uint64_t getThreadId(pthread_t handle);
    static bool equal(pthread_t first, pthread_t second);
    static bool notEqual(pthread_t first, pthread_t second);

private:
    static void* ThreadProc_(void* argument);
    // The current-thread slot's destructor: reports the end of a body that was cancelled.
    static void onSlotDestroyed_(void* thread);
    void createThread_(const char* name);
    // Names the calling thread (the new thread) after this object, when it has a name.
    void nameCurrentThread_();
    // Whether the calling thread is this thread.
    bool isCurrentThread_();
    // Joins the platform thread when there is one; ESRCH counts as joined. 0 or the platform error.
    int joinHandle_();
    void setState_(int32_t state);
    // Sets the join event and wakes the waiters on the thread.
    void reportEnd_();

    // kCreated, kRunning or kFinished; guarded by _stateMutex.
    int32_t _state = kCreated;
    // The stop request.
    QDEvent _evStopThread{"QDThread::_evStopThread", QDEvent::kManualReset, 0};
    QDEvent _evInterrupt{"QDThread::_evInterrupt", 0, 0};
    // Named "<name>::_stateMutex" by setName; serialises start, join and termination.
    QDMutex _stateMutex{""};
    // Of run; guarded by _stateMutex.
    QDResult _result{QDError::eNoError};
    // Bytes asked for; 0 is the platform's default.
    int64_t _stackSize = 0;
    // Guards the handle in platformHandle_.thread and _joinLeftToExit.
    QDMutex _handleMutex{"handle mutex"};
    // Set by leaveJoinToExit: the platform thread belongs to QDExitJoiner.
    bool _joinLeftToExit = false;
    // Set once the body has ended.
    QDEvent _evJoin{"join event", QDEvent::kManualReset, 0};
    // Releases the created thread.
    QDEvent _evStart{"start event", QDEvent::kManualReset, 0};
    // The thread has passed its start.
    QDEvent _evStarted{"started event", QDEvent::kManualReset, 0};
    // 2007 until the platform thread is made, then 2000, or 2003 when it could not be.
    QDResult _createResult{QDError::eNotInitialized};
};
