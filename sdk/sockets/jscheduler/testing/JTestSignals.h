// Test helpers for threaded scheduler tests: a task that sets an event when it runs or when it is
// destroyed, so that a test waits for what happens on a scheduler thread instead of sleeping. For
// test programs only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/ISchedulerTask.h"

namespace sockets::jscheduler {

// A manual-reset event for a test to wait on.
class JTestSignal {
public:
    void set() { static_cast<void>(event_.set()); }
    // True once set; false only when the wait itself fails.
    bool wait() { return event_.wait(QDSync::kWaitForever).getCode() == QDError::eNoError; }
    bool isSet() { return event_.test().getCode() == QDStatus::eYes; }

private:
    QDEvent event_{"test signal", QDEvent::kManualReset, 0};
};

// A task that counts its runs (safe to read from any thread), then does `body`, and sets its
// `destroyed` signal, when one is given, as it goes.
class JSignalTask : public ISchedulerTask {
public:
    using Body = std::function<void(IScheduler*)>;

    static std::shared_ptr<JSignalTask> make(Body body = nullptr,
                                             std::shared_ptr<JTestSignal> destroyed = nullptr) {
        return std::make_shared<JSignalTask>(std::move(body), std::move(destroyed));
    }

    JSignalTask(Body body, std::shared_ptr<JTestSignal> destroyed)
        : body_(std::move(body)), destroyed_(std::move(destroyed)) {}
    ~JSignalTask() override {
        if (destroyed_ != nullptr) {
            destroyed_->set();
        }
    }

    void executeTask(IScheduler* scheduler) override {
        ++runs_;
        if (body_) {
            body_(scheduler);
        }
    }

    int runs() const { return runs_.load(); }

private:
    Body body_;
    std::shared_ptr<JTestSignal> destroyed_;  // may be null
    std::atomic<int> runs_{0};
};

}  // namespace sockets::jscheduler
