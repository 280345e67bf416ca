// The thread of a stream pump (the retriever's reading thread, the submitter's writing worker),
// held by shared pointer by its pump and holding the pump only weakly. The pump ends it with end() or
// endWithin(): from any other thread they wait for it, but the pump may also go on the thread itself,
// when the thread held the last reference for a moment; a thread cannot wait for itself, so it then
// owns itself until its body has ended and deletes itself on the way out.
//
// The body calls markRunning first, so that end can tell the two cases apart.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDSync.h"

namespace sockets::jscheduler {

template <class Base>
class JPumpThreadT : public Base {
public:
    using Base::Base;

    // Asks the thread to stop and empties the caller's pointer. On any other thread, first waits for
    // the thread's end (a thread never started ends at once); on the thread itself, lets it finish on
    // its own.
    template <class Thread>
    static void end(std::shared_ptr<Thread>& thread) {
        // Without a limit the wait cannot run out: nothing is left to report.
        static_cast<void>(endWithin(thread, QDSync::kWaitForever));
    }

    // As end, but waits at most timeoutMs: when the thread is still running then (inside a read of its
    // stream, say), it has been asked to stop, the caller's pointer is kept, so that a later call waits
    // for the same thread again, and the answer is 2024. Otherwise 2000.
    template <class Thread>
    static QDResult endWithin(std::shared_ptr<Thread>& thread, uint32_t timeoutMs) {
        if (thread == nullptr) {
            return QDError::eNoError;
        }
        qdReportResultIfError(QDLogLevel::eError, thread->requestStop(), QD_LOCATION);
        if (thread->tRunning_ == thread.get()) {
            thread->self_ = thread;
        } else {
            const QDResult joined = thread->join(timeoutMs, true);
            if (joined.getCode() == QDError::eTimeout) {
                return QD_ERROR_RETURNED(joined);
            }
            if (joined.getCode() != QDThreadError::eNotRunning) {
                qdReportResultIfError(QDLogLevel::eError, joined, QD_LOCATION);
            }
        }
        thread.reset();
        return QDError::eNoError;
    }

    // Whether the calling thread is this thread's body, which end would leave to finish on its own.
    bool isCurrentThread() const { return tRunning_ == this; }

protected:
    // Marks the calling thread as this one; the body's first step.
    void markRunning() { tRunning_ = this; }

    // Lets go of the thread's hold on itself, deleting it when that was the last: nothing touches
    // the object afterwards.
    void onThreadExit() override { const std::shared_ptr<JPumpThreadT> self = std::move(self_); }

private:
    // The pump thread whose body runs on this thread; null on every other thread.
    static inline thread_local const JPumpThreadT* tRunning_ = nullptr;

    // Set on the thread itself when its pump went there; held until the body has ended.
    std::shared_ptr<JPumpThreadT> self_;
};

}  // namespace sockets::jscheduler
