// Test helpers for the threads: a thread whose body is a function, and a wait for a condition
// that another thread brings about (polled, yielding the processor, never sleeping). Header-only:
// for test programs, never for the library.
#pragma once

#include <functional>
#include <thread>
#include <utility>

#include "qdrt/threads/QDTask.h"
#include "qdrt/threads/QDThread.h"

// Whether this program is built with AddressSanitizer, whose run-time library fails on the stack of a
// cancelled thread when the unwinding reaches an instrumented frame. Tests that cancel a thread run
// in the other builds (and under ThreadSanitizer).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kQDAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kQDAddressSanitizer = true;
#else
constexpr bool kQDAddressSanitizer = false;
#endif
#else
constexpr bool kQDAddressSanitizer = false;
#endif

class QDFunctionThread : public QDThread {
public:
    using Body = std::function<QDResult(QDFunctionThread&)>;

    QDFunctionThread(const char* name, Body body) : QDThread(name, 3), body_(std::move(body)) {}
    ~QDFunctionThread() override {
        // Ends a running body while body_ still exists; after the body the thread still runs its exit
        // steps (onThreadExit among them), so a started thread is joined in any case.
        if (getState() != kCreated) {
            (void)joinElseTerminate2(10000, false, 3000);
        }
    }

    QDResult run() override { return body_(*this); }
    void onThreadExit() override { exited_ = true; }

    // Read after the thread has been joined.
    bool exited() const { return exited_; }

private:
    Body body_;
    bool exited_ = false;
};

// A task whose work is a function. With an action set, onFailure records the result it was given
// and answers that action; without, the default onFailure runs.
class QDFunctionTask : public QDTask {
public:
    using Work = std::function<QDResult(QDThread*)>;

    QDFunctionTask(const char* name, int32_t id, Work work) : QDTask(name, id), work_(std::move(work)) {}

    QDResult run(QDThread* thread) override { return work_(thread); }
    uint32_t onFailure(QDResult& result) override {
        ++failures;
        if (!hasAction_) {
            return QDTask::onFailure(result);
        }
        failure = result;
        return action_;
    }

    void setAction(uint32_t action) {
        action_ = action;
        hasAction_ = true;
    }

    // Written by the running thread before the task's completion event.
    int failures = 0;
    QDResult failure;

private:
    Work work_;
    uint32_t action_ = kGoOn;
    bool hasAction_ = false;
};

// Returns once condition() holds.
template <typename Condition>
void qdWaitUntil(Condition condition) {
    while (!condition()) {
        std::this_thread::yield();
    }
}
