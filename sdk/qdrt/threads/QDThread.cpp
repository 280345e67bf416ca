/*
 * Wraps a joinable POSIX thread whose body is the virtual run. The constructor creates the pthread
 * at once, but ThreadProc_ parks it on _evStart until start sets that event; start then waits on
 * _evStarted, which the body sets once it has read the stop request. When the body ends, its
 * result is stored, the state becomes kFinished and reportEnd_ sets _evJoin, on which join_ waits
 * before reaping the pthread through joinHandle_. _stateMutex guards _state and _result, while
 * _handleMutex guards the pthread handle and _joinLeftToExit. When a thread will not end,
 * terminate_ cancels it or starts it with a stop request, and when even that fails the process is
 * ended through the terminate handler or _Exit.
 */
#include "qdrt/threads/QDThread.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/threads/ThreadId.h"
#include "platform/threads/ThreadName.h"
#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDExitJoiner.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDRuntimeInit.h"
#include "qdrt/threads/QDThreadPriority.h"

namespace {

// Below this a stack size is not applied.
constexpr int64_t kMinStackSize = 8192;
// How long a destroyed or abandoned thread is given to end once it has been cancelled.
constexpr uint32_t kTerminateTimeoutMs = 3000;
// The pause before the process is ended, so that the last log lines get out.
constexpr uint32_t kProcessEndPauseMs = 1000;

// The current-thread slot: while a body runs, its thread's slot holds the QDThread. Made once, on
// first use; its destructor reports the end of a body that was cancelled.
struct CurrentThreadKey {
    // Shared by every QDThread; the slot in it holds the QDThread whose body runs on that thread.
    pthread_key_t key{};
    int createError = 0;  // the error of pthread_key_create; 0 when the key exists
};

// A function-local static, so the key is made once even when threads race to it; the destructor
// given on later calls is ignored, and every caller passes onSlotDestroyed_. The key destructor
// runs at thread exit only for a slot that is still non-null, which is the case when a body is
// cancelled before ThreadProc_ clears the slot.
const CurrentThreadKey& currentThreadKey(void (*destructor)(void*)) {
    static const CurrentThreadKey key = [destructor] {
        CurrentThreadKey made;
        made.createError = pthread_key_create(&made.key, destructor);
        return made;
    }();
    return key;
}

// The terminate handler: a holder made on first use, freed by a null handler and by the thread
// unit's finaliser.
std::mutex gTerminateHandlerLock;
// Kept on the heap so that a null handler and the finaliser can delete it, leaving nothing set.
std::shared_ptr<ITerminateHandler>* gTerminateHandler = nullptr;  // guarded by gTerminateHandlerLock

// Copies the shared pointer under the lock, so the handler is called without the lock held and
// stays alive even if it is replaced meanwhile.
std::shared_ptr<ITerminateHandler> terminateHandler() {
    std::lock_guard<std::mutex> guard(gTerminateHandlerLock);
    return gTerminateHandler != nullptr ? *gTerminateHandler : nullptr;
}

QDResult freeTerminateHandler() {
    QDThread::setTerminateHandler(nullptr);
    return QDError::eNoError;
}

// Runs as a runtime initialiser and registers the finaliser that drops the terminate handler at
// shutdown.
QDResult initializeThreadUnit() {
    QDRuntimeInit::addFinalizer(&freeTerminateHandler);
    return QDError::eNoError;
}

// Evaluated during static initialisation, so the initialiser is registered before main runs.
const int gThreadUnitRegistered = QDRuntimeInit::addInitializer(3, &initializeThreadUnit);

// Gives the text that follows the error code in the pthread_create failure message, e.g. EAGAIN
// adds " (too many threads)".
const char* createFailureDetail(int error) {
    switch (error) {
        case EAGAIN:
            return " (too many threads)";
        case EINVAL:
            return " (invalid parameter)";
        default:
            return " (unexpected value)";
    }
}

}  // namespace

QDThread::QDThread() {
    createThread_(nullptr);
}

QDThread::QDThread(const char* name, uint32_t /*unused*/) {
    createThread_(name);
}

// _stackSize is set in the initialiser list because createThread_ reads it to choose the pthread
// stack size.
QDThread::QDThread(const char* name, StackSize stackSize) : _stackSize(stackSize.bytes) {
    createThread_(name);
}

// isCurrentThread_ takes _handleMutex, and it is asked before the state lock is taken. When a body
// deletes its own object (from onThreadExit, say), it cannot join itself, so the handle is
// detached unless QDExitJoiner owns it. In every other case the thread is ended through
// terminate_, and if that fails the handle is detached and the process is ended.
QDThread::~QDThread() {
    const bool onOwnThread = isCurrentThread_();
    QDMutexLock guard(_stateMutex);
    if (onOwnThread) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Thread \"%s\" deleting itself.",
                      getName().c_str());
        // Nobody is left to join the thread: its resources go back when it ends.
        {
            QDMutexLock handleGuard(_handleMutex);
            if (!_joinLeftToExit) {
                (void)pthread_detach(platformHandle_.thread);
            }
            platformHandle_.thread = pthread_t{};
        }
        return;
    }
    if (isRunning().getCode() == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr,
                      "Thread \"%s\" is destroyed while still running.", getName().c_str());
    }
    // The guard is passed in so that terminate_ can let go of the state lock while it waits; the
    // body needs that lock to mark itself finished.
    QDResult terminated = terminate_(&guard, kTerminateTimeoutMs);
    if (terminated._isQDResultError()) {
        qdLogResult(QDLogLevel::eCritical, nullptr, terminated,
                    "%s error terminating thread \"%s\", so terminating process.",
                    "virtual QDThread::~QDThread()", getName().c_str());
        {
            QDMutexLock handleGuard(_handleMutex);
            if (platformHandle_.thread != pthread_t{} && !_joinLeftToExit) {
                const int error = pthread_detach(platformHandle_.thread);
                if (error != 0) {
                    qdReportResultIfError(QDLogLevel::eWarning,
                                          QD_ERROR_OCCURRED(qdResultFromErrno("pthread_detach", error)),
                                          QD_LOCATION);
                }
                platformHandle_.thread = pthread_t{};
            }
        }
        // The handler may need the thread's state.
        (void)guard.unlock();
        terminateProcess();
    }
}

// The state mutex is named after the thread too: a thread named "io" gets a mutex named
// "io::_stateMutex".
void QDThread::setName(const QDString& name) {
    QDSync::setName(name);
    QDString stateMutexName(name);
    stateMutexName += "::_stateMutex";
    _stateMutex.setName(stateMutexName);
}

// A join that does not wait: eYes once the thread has ended and been reaped, eNo while it has not
// ended (also before it starts), and eSomeError for any other failure, such as a thread that was
// never created.
QDResult QDThread::tryAcquire() {
    QDResult joined = join_(0, false);
    switch (joined.getCode()) {
        case QDError::eNoError:
            return QDStatus::eYes;
        case QDError::eTimeout:
            return QDStatus::eNo;
        default:
            return QDError::eSomeError;
    }
}

QDResult QDThread::release() {
    return QDStatus::eYes;
}

// Only sets an event. A running body must poll isStopRequested or waitForStop itself, and a body
// not yet started skips run altogether.
QDResult QDThread::requestStop() {
    return _evStopThread.set();
}

bool QDThread::isStopRequested() {
    return _evStopThread.test().getCode() == QDStatus::eYes;
}

QDResult QDThread::waitForStop(uint32_t timeoutMs) {
    return _evStopThread.wait(timeoutMs);
}

// Runs on the thread after its end has been reported, and only if the body ran; an override may
// delete the object.
void QDThread::onThreadExit() {}

// Valid only once, from kCreated and with a created handle. _state becomes kRunning before the
// body is released, and goes back to kCreated if the event cannot be set. Waiting for _evStarted
// while this lock is held is possible only because ThreadProc_ takes no state lock before it sets
// that event.
QDResult QDThread::start() {
    QDMutexLock guard(_stateMutex);
    if (_state != static_cast<int32_t>(kCreated)) {
        qdReportAssertionFailure("Thread \"%s\" was not ready to run, state=%d", QD_LOCATION_TEXT,
                                 getName().c_str(), _state);
        return QDThreadError::eNotInitialized;
    }
    if (_createResult.getCode() != QDError::eNoError) {
        qdReportAssertionFailure("Thread \"%s\" handle is not valid.", QD_LOCATION_TEXT, getName().c_str());
        return QD_ERROR_RETURNED(_createResult);
    }
    _state = kRunning;
    if (_evStart.set()._isQDResultError()) {
        _state = kCreated;
        return QD_ERROR_RETURNED(QDError::eSomeError);
    }
    QD_RETURN_IF_ERROR(_evStarted.wait(kWaitForever));
    return QDError::eNoError;
}

QDResult QDThread::join(uint32_t timeoutMs, bool failIfNotStarted) {
    return join_(timeoutMs, failIfNotStarted);
}

// The checks are made under the state lock, but the wait is not, because the ending body takes
// that lock to set kFinished. A thread not yet started fails with eNotRunning only when
// failIfNotStarted is true; otherwise the wait goes on as usual and may time out. Joining from the
// thread itself fails at once, since its own end could never come.
QDResult QDThread::join_(uint32_t timeoutMs, bool failIfNotStarted) {
    {
        QDMutexLock guard(_stateMutex);
        if (_createResult.getCode() != QDError::eNoError) {
            qdReportAssertionFailure("Join to thread \"%s\" called on NULL thread.", QD_LOCATION_TEXT,
                                     getName().c_str());
            return QD_ERROR_RETURNED(_createResult);
        }
        if (_state == static_cast<int32_t>(kCreated)) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "join() called on thread \"%s\" before it has been started.", getName().c_str());
            if (failIfNotStarted) {
                return QDThreadError::eNotRunning;
            }
        }
        if (isCurrentThread_()) {
            return QDThreadError::eCantJoinCurrent;
        }
    }
    // _evJoin is set just before the body returns, so pthread_join that follows blocks at most for
    // the thread's last steps.
    QD_RETURN_IF_ERROR(_evJoin.wait(timeoutMs));
    const int error = joinHandle_();
    if (error != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("pthread_join", error));
    }
    return QDError::eNoError;
}

// Only a timeout or eNotRunning leads to termination; any other join error is just logged, at
// critical level, and the call returns. If termination fails, the process is ended, with the state
// lock let go first.
void QDThread::joinElseTerminate(uint32_t timeoutMs, bool failIfNotStarted, int32_t /*unused*/) {
    static const char* const kSignature = "void QDThread::joinElseTerminate(uint32, bool, int)";
    QDResult joined = join_(timeoutMs, failIfNotStarted);
    if (joined.getCode() == QDError::eNoError) {
        return;
    }
    joined = QD_ERROR_OCCURRED(joined);
    const QDResultCode code = joined.getCode();
    qdLogResult(code == QDThreadError::eNotRunning ? QDLogLevel::eError : QDLogLevel::eCritical, nullptr,
                joined, "%s: error for thread \"%s\".", kSignature, getName().c_str());
    QDMutexLock guard(_stateMutex);
    if (code != QDError::eTimeout && code != QDThreadError::eNotRunning) {
        return;
    }
    QDResult terminated = terminate_(&guard, kTerminateTimeoutMs);
    if (terminated.getCode() == QDError::eNoError) {
        return;
    }
    terminated = QD_ERROR_OCCURRED(terminated);
    qdLogResult(QDLogLevel::eCritical, nullptr, terminated,
                "%s error terminating thread \"%s\", so terminating process.", kSignature, getName().c_str());
    (void)guard.unlock();
    terminateProcess();
}

// Like joinElseTerminate but it answers its results: other join errors are returned without
// terminating, eNotRunning is terminated without a log, and terminate_ gets the caller's timeout
// instead of kTerminateTimeoutMs.
QDResult QDThread::joinElseTerminate2(uint32_t timeoutMs, bool failIfNotStarted,
                                      uint32_t terminateTimeoutMs) {
    QDResult joined = join_(timeoutMs, failIfNotStarted);
    if (joined.getCode() == QDError::eNoError) {
        return joined;
    }
    joined = QD_ERROR_OCCURRED(joined);
    QDMutexLock guard(_stateMutex);
    if (joined.getCode() == QDError::eTimeout) {
        QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr, "%s join_() timed out for thread \"%s\".",
                      "QDResult QDThread::joinElseTerminate2(uint32, bool, uint32)", getName().c_str());
    } else if (joined.getCode() != QDThreadError::eNotRunning) {
        return joined;
    }
    QD_RETURN_IF_ERROR(terminate_(&guard, terminateTimeoutMs));
    return QDError::eNoError;
}

// Chooses by state: a finished thread is reaped if its handle is still held, a running one is
// cancelled and waited for, and a created one is started with a stop request and then joined. The
// caller's lock, when given, is let go around each blocking step and taken back afterwards. The
// state is set to kFinished whatever the outcome, so a later call takes the kFinished path.
QDResult QDThread::terminate_(QDMutexLock* callerLock, uint32_t timeoutMs) {
    // The caller's hold on the state lock is let go while this blocks.
    auto letGo = [callerLock] {
        if (callerLock != nullptr) {
            (void)callerLock->unlock();
        }
    };
    auto takeBack = [callerLock] {
        if (callerLock != nullptr) {
            (void)callerLock->lock();
        }
    };

    QDResult result(QDError::eNoError);
    if (_createResult.getCode() == QDError::eNoError) {
        // The state is read into a local so that the switch works on one value while the lock is
        // let go and taken back.
        const int32_t state = [this] {
            QDMutexLock guard(_stateMutex);
            return _state;
        }();
        switch (state) {
            case kFinished:
                if (hasHandle().getCode() == QDStatus::eYes) {
                    letGo();
                    const int error = joinHandle_();
                    if (error != 0) {
                        result = QD_ERROR_OCCURRED(qdResultFromErrno("pthread_join", error));
                    }
                    takeBack();
                }
                break;
            case kRunning:
                QDLogger::log(QDLogLevel::eCritical, nullptr, nullptr, "Thread \"%s\" is being terminated.",
                              getName().c_str());
                letGo();
                // Waits up to timeoutMs for the cancelled body; a body that reaches no
                // cancellation point in that time gives a timeout error here.
                result = cancel_(timeoutMs);
                if (result._isQDResultError()) {
                    result = QD_ERROR_OCCURRED(result);
                }
                takeBack();
                break;
            case kCreated:
                // Started with the stop request set, the thread skips its body and ends at once.
                (void)_evStopThread.set();
                result = start();
                if (result._isQDResultError()) {
                    // Never released, it cannot end: waiting for it would last for ever.
                    result = QD_ERROR_OCCURRED(result);
                    break;
                }
                letGo();
                // Waits without limit because a body that starts with the stop request set skips
                // run and ends at once.
                result = join_(kWaitForever, false);
                if (result._isQDResultError()) {
                    result = QD_ERROR_OCCURRED(result);
                }
                takeBack();
                break;
            default:
                result = QDResult(QDError::eBadStatus, "Thread \"%s\" is in unexpected state %d.",
                                  getName().c_str(), state);
                result = QD_ERROR_OCCURRED(result);
                break;
        }
    }
    setState_(kFinished);
    return result;
}

// ESRCH is accepted because the thread may already have ended. A deferred cancellation ends the
// body at its next cancellation point, and the slot destructor onSlotDestroyed_ then sets _evJoin,
// which ends the wait here; the handle is reaped afterwards.
QDResult QDThread::cancel_(uint32_t timeoutMs) {
    {
        QDMutexLock guard(_handleMutex);
        if (platformHandle_.thread == pthread_t{}) {
            return QD_ERROR_RETURNED(QDError::eBadHandle);
        }
        const int error = pthread_cancel(platformHandle_.thread);
        if (error != 0 && error != ESRCH) {
            return QD_ERROR_RETURNED(qdResultFromErrno("pthread_cancel", error));
        }
    }
    QD_RETURN_IF_ERROR(_evJoin.wait(timeoutMs));
    const int error = joinHandle_();
    if (error != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("pthread_join", error));
    }
    return QDError::eNoError;
}

// Hands the handle to QDExitJoiner once. From then on joinHandle_ and the destructor leave the
// handle alone, and repeated calls do nothing.
void QDThread::leaveJoinToExit() {
    QDMutexLock guard(_handleMutex);
    if (platformHandle_.thread == pthread_t{} || _joinLeftToExit) {
        return;
    }
    QDExitJoiner::adopt(platformHandle_.thread);
    _joinLeftToExit = true;
}

// eNo covers both a thread that has not started and one that has ended; any other state value
// answers eBadStatus.
QDResult QDThread::isRunning() {
    QDMutexLock guard(_stateMutex);
    switch (_state) {
        case kRunning:
            return QDStatus::eYes;
        case kCreated:
        case kFinished:
            return QDStatus::eNo;
        default:
            return QD_ERROR_RETURNED(QDError::eBadStatus);
    }
}

uint32_t QDThread::getState() {
    QDMutexLock guard(_stateMutex);
    return static_cast<uint32_t>(_state);
}

// Tells only whether pthread_create succeeded, not whether the thread was started.
QDResult QDThread::isCreated() {
    return _createResult.getCode() == QDError::eNoError ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDThread::hasHandle() {
    QDMutexLock guard(_handleMutex);
    return platformHandle_.thread != pthread_t{} ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDThread::getResult() {
    QDMutexLock guard(_stateMutex);
    return _result;
}

void QDThread::setResult(const QDResult& result) {
    QDMutexLock guard(_stateMutex);
    _result = result;
}

QDResult QDThread::interrupt() {
    return _evInterrupt.set();
}

void QDThread::waitForInterrupt(uint32_t timeoutMs) {
    (void)_evInterrupt.wait(timeoutMs);
}

void QDThread::waitForInterrupt(uint32_t timeoutMs, bool* interrupted) {
    const bool came = _evInterrupt.wait(timeoutMs).getCode() == QDError::eNoError;
    if (interrupted != nullptr) {
        *interrupted = came;
    }
}

// level runs from 0 to kQDThreadPriorityMaxLevel and is mapped onto the SCHED_OTHER range by
// qdThreadPriorityOfLevel. A policy whose minimum equals its maximum has no levels to map onto, so
// it is refused with a warning.
QDResult QDThread::setPriority(uint32_t level) {
    if (level > kQDThreadPriorityMaxLevel) {
        return QDError::eBadParameter;
    }
    QDMutexLock guard(_handleMutex);
    if (platformHandle_.thread == pthread_t{}) {
        return QD_ERROR_RETURNED(
            QDResult(QDLogLevel::eWarning, QDError::eBadHandle, "Invalid thread handle!"));
    }
    const int min = sched_get_priority_min(SCHED_OTHER);
    const int max = sched_get_priority_max(SCHED_OTHER);
    if (min == max) {
        return QD_ERROR_RETURNED(QDResult(QDLogLevel::eWarning, QDError::eSomeError,
                                          "schedule policy %d does not allow thread priorities!",
                                          SCHED_OTHER));
    }
    sched_param parameters{};
    parameters.sched_priority = qdThreadPriorityOfLevel(min, max, level);
    const int error = pthread_setschedparam(platformHandle_.thread, SCHED_OTHER, &parameters);
    if (error != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("pthread_setschedparam", error));
    }
    return QDError::eNoError;
}

// The reverse of setPriority; a policy other than SCHED_OTHER, or a level that maps outside
// 0..kQDThreadPriorityMaxLevel, is an error and *level is left unchanged.
QDResult QDThread::getPriority(uint32_t* level) {
    QDMutexLock guard(_handleMutex);
    if (platformHandle_.thread == pthread_t{}) {
        return QD_ERROR_RETURNED(QDError::eBadHandle);
    }
    int policy = 0;
    sched_param parameters{};
    const int error = pthread_getschedparam(platformHandle_.thread, &policy, &parameters);
    if (error != 0) {
        return QD_ERROR_RETURNED(qdResultFromErrno("pthread_getschedparam", error));
    }
    if (policy != SCHED_OTHER) {
        return QD_ERROR_RETURNED(
            QDResult(QDLogLevel::eWarning, QDError::eSomeError,
                     "Unsupported scheduling policy %d - probably setPriority was not invoked!", policy));
    }
    const int min = sched_get_priority_min(policy);
    const int max = sched_get_priority_max(policy);
    if (min == max) {
        return QD_ERROR_RETURNED(QDResult(QDLogLevel::eWarning, QDError::eSomeError,
                                          "schedule policy %d does not allow thread priorities!", policy));
    }
    const int64_t found = qdThreadLevelOfPriority(min, max, parameters.sched_priority);
    if (found < 0 || found > static_cast<int64_t>(kQDThreadPriorityMaxLevel)) {
        return QD_ERROR_RETURNED(
            QDResult(QDLogLevel::eError, QDError::eUnexpected,
                     "Unexpected thread priority %d returned by ::pthread_getschedparam()!",
                     parameters.sched_priority));
    }
    if (level != nullptr) {
        *level = static_cast<uint32_t>(found);
    }
    return QDError::eNoError;
}

QDResult QDThread::sleep(uint32_t ms) {
    // For example, 2500 ms gives {2 s, 500000000 ns}.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time still left into left, so a signal resumes the sleep with only the
    // remainder; any other failure ends the loop, and the call still answers eNoError.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return QDError::eNoError;
}

void QDThread::setCurrentThreadName(const QDString& name, bool appendThreadId) {
    // An empty QDString is passed as null, which clears the logger's name instead of setting an
    // empty one.
    setCurrentThreadName(name.getLength() == 0 ? nullptr : name.c_str(), appendThreadId);
}

void QDThread::setCurrentThreadName(const char* name, bool appendThreadId) {
    if (name == nullptr) {
        QDLogger::clearThreadName();
    } else {
        QDLogger::setThreadName(name, appendThreadId);
    }
    (void)platform::threads::setCurrentThreadSystemName(name);
}

// A null handler frees the holder; otherwise the holder is made on first use and its pointer is
// replaced.
void QDThread::setTerminateHandler(const std::shared_ptr<ITerminateHandler>& handler) {
    std::lock_guard<std::mutex> guard(gTerminateHandlerLock);
    if (handler == nullptr) {
        delete gTerminateHandler;
        gTerminateHandler = nullptr;
        return;
    }
    if (gTerminateHandler == nullptr) {
        gTerminateHandler = new std::shared_ptr<ITerminateHandler>();
    }
    *gTerminateHandler = handler;
}

// When a handler is set, terminating is left to it, and this call returns to its caller. Without
// one, the process ends with status 1 after a pause.
void QDThread::terminateProcess() {
    if (std::shared_ptr<ITerminateHandler> handler = terminateHandler()) {
        handler->terminate();
        return;
    }
    (void)sleep(kProcessEndPauseMs);
    // Other threads may hold any lock, or be stuck inside one: no exit handlers run.
    std::_Exit(1);
}

QDResult QDThread::getCurrentThreadHandle(pthread_t* handle) {
    *handle = pthread_self();
    return QDResult(QDError::eNoError);
}

uint64_t QDThread::getThreadId(pthread_t handle) {
    return platform::threads::threadIdOf(handle);
}

bool QDThread::equal(pthread_t first, pthread_t second) {
    return pthread_equal(first, second) != 0;
}

bool QDThread::notEqual(pthread_t first, pthread_t second) {
    return !equal(first, second);
}

// Runs as the pthread body with the QDThread passed to pthread_create. Before _evStart it only
// fills the slot, sets up cancellation and names itself, so it works while the object is still
// being constructed. Cancellation is disabled after run so that the state change, the clearing of
// the slot and reportEnd_ are never cut short.
void* QDThread::ThreadProc_(void* argument) {
    auto* thread = static_cast<QDThread*>(argument);
    if (thread == nullptr) {
        qdReportAssertionFailure("NULL thread pointer.", QD_LOCATION_TEXT);
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s, thread is null.",
                      "static void *QDThread::ThreadProc_(void *)");
        return nullptr;
    }
    const CurrentThreadKey& key = currentThreadKey(&onSlotDestroyed_);
    if (key.createError != 0) {
        qdReportResultIfError(QDLogLevel::eError, qdResultFromErrno("pthread_key_create", key.createError),
                              QD_LOCATION);
    } else if (const int error = pthread_setspecific(key.key, thread); error != 0) {
        qdReportResultIfError(QDLogLevel::eError,
                              QD_ERROR_RETURNED(qdResultFromErrno("pthread_setspecific", error)),
                              QD_LOCATION);
    }
    // Deferred: the body is stopped only at a cancellation point, never inside the allocator or
    // while it holds a lock.
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);

    thread->nameCurrentThread_();
    (void)thread->_evStart.wait(kWaitForever);
    // The name may have changed before start.
    thread->nameCurrentThread_();
    // The stop request is read before _evStarted is set, so when start returns the body has
    // already chosen to run or to skip.
    const bool stopRequested = thread->isStopRequested();
    (void)thread->_evStarted.set();
    if (!stopRequested) {
        thread->setResult(thread->run());
    }

    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    {
        QDMutexLock guard(thread->_stateMutex);
        if (thread->_state != static_cast<int32_t>(kCreated)) {
            thread->_state = kFinished;
        }
    }
    // The slot is cleared before reportEnd_, so the key destructor does not report the end a
    // second time when the thread exits.
    if (key.createError == 0) {
        if (const int error = pthread_setspecific(key.key, nullptr); error != 0) {
            qdReportResultIfError(QDLogLevel::eError,
                                  QD_ERROR_RETURNED(qdResultFromErrno("pthread_setspecific", error)),
                                  QD_LOCATION);
        }
    }
    thread->reportEnd_();
    if (!stopRequested) {
        // May delete the object: nothing touches it afterwards.
        thread->onThreadExit();
    }
    QDLogger::clearThreadName();
    return nullptr;
}

// Reached only when the slot still holds the thread at exit, that is when the body was cancelled.
// It sets _evJoin so that cancel_ stops waiting, and it clears the logger's name.
void QDThread::onSlotDestroyed_(void* value) {
    static_cast<QDThread*>(value)->reportEnd_();
    QDLogger::clearThreadName();
}

// The thread is created joinable and its body waits on _evStart, so nothing runs until start. A
// stack size between 1 and 8191 bytes is logged and ignored, which leaves the default stack; a
// size of 0 is never applied. On failure _createResult keeps the errno detail but its code becomes
// eBadHandle, and start and join_ refuse the thread.
void QDThread::createThread_(const char* name) {
    if (name != nullptr) {
        setName(QDString(name));
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
    if (_stackSize > 0) {
        if (_stackSize < kMinStackSize) {
            QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                          "Error setting stack size for thread \"%s\". The size must be at least %d.",
                          getName().c_str(), static_cast<int>(kMinStackSize));
        } else if (const int error = pthread_attr_setstacksize(&attributes, static_cast<size_t>(_stackSize));
                   error != 0) {
            QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                          "Error %d setting stack size for thread \"%s\".", error, getName().c_str());
        }
    }
    // The key exists before any body runs, so that a cancelled body always finds its slot.
    (void)currentThreadKey(&onSlotDestroyed_);
    pthread_t handle{};
    const int error = pthread_create(&handle, &attributes, &ThreadProc_, this);
    pthread_attr_destroy(&attributes);
    QDMutexLock guard(_handleMutex);
    if (error == 0) {
        // The handle is stored after the body may already be running; the body does not read it
        // before start.
        platformHandle_.thread = handle;
        _createResult = QDError::eNoError;
        return;
    }
    _createResult = QDResult(QD_ERROR_OCCURRED(qdResultFromErrno("pthread_create", error)));
    _createResult.setCode(QDError::eBadHandle);
    platformHandle_.thread = pthread_t{};
    qdReportAssertionFailure("pthread_create failed and returned error code: %d%s", QD_LOCATION_TEXT, error,
                             createFailureDetail(error));
}

// A thread with no name keeps whatever name its system thread already has.
void QDThread::nameCurrentThread_() {
    const QDString name = getName();
    if (name.getLength() > 0) {
        setCurrentThreadName(name, false);
    }
}

// False when no handle is held: the thread was never created, or it has been joined or detached.
bool QDThread::isCurrentThread_() {
    QDMutexLock guard(_handleMutex);
    return platformHandle_.thread != pthread_t{} && equal(platformHandle_.thread, pthread_self());
}

// Answers 0 when there is nothing to join: no handle, or QDExitJoiner owns it. ESRCH counts as
// joined. The handle is cleared afterwards because joining the same pthread twice is undefined.
int QDThread::joinHandle_() {
    QDMutexLock guard(_handleMutex);
    if (platformHandle_.thread == pthread_t{} || _joinLeftToExit) {
        return 0;
    }
    const int error = pthread_join(platformHandle_.thread, nullptr);
    if (error != 0 && error != ESRCH) {
        return error;
    }
    platformHandle_.thread = pthread_t{};
    return 0;
}

void QDThread::setState_(int32_t state) {
    QDMutexLock guard(_stateMutex);
    _state = state;
}

void QDThread::reportEnd_() {
    // The waiters on the thread test it through the join event: it is set while they are locked.
    beginNotify();
    (void)_evJoin.set();
    // Wakes the waiters of this QDSync after _evJoin is set, so that they see the thread as ended.
    signalWaiters();
    endNotify();
}
