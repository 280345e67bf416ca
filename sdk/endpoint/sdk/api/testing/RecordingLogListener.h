// Test helper: a host log listener that keeps a copy of every record it hears, with the system name
// of the thread that delivered it, and lets a test wait for a record or run a hook on each one. Any
// thread delivers; any thread reads. Header-only: for test programs, never for the library.
#pragma once

#include <pthread.h>
#include <vantor/logging/ILogEventListener.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace endpoint::sdk::api::testing {

class RecordingLogListener : public vantor::logging::ILogEventListener {
public:
    struct Event {
        uint32_t severity;
        std::string timeStamp;
        std::string moduleName;
        std::string threadName;
        std::string functionName;
        std::string tag;
        std::string message;
        std::string deliveredOn;  // the system name of the thread that called onLog
    };

    void onLog(vantor::logging::ILogEvent* event) override {
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        Event copy{event->severityLevel(), event->timeStamp(), event->moduleName(), event->threadName(),
                   event->functionName(),  event->tag(),       event->logMessage(), thread};
        std::function<void(const Event&)> hook;
        {
            std::lock_guard<std::mutex> guard(lock_);
            events_.push_back(copy);
            hook = hook_;
            // Under the lock: a waiter that sees this may destroy the helper at once.
            changed_.notify_all();
        }
        if (hook) {
            hook(copy);
        }
    }

    // Runs hook on the delivering thread after each record has been kept.
    void setHook(std::function<void(const Event&)> hook) {
        std::lock_guard<std::mutex> guard(lock_);
        hook_ = std::move(hook);
    }

    std::vector<Event> events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> messages;
        for (const Event& event : events()) {
            messages.push_back(event.message);
        }
        return messages;
    }

    // Whether a record with message arrived; waits for it up to a safety bound.
    bool waitFor(const std::string& message) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kSafetyBound, [&] {
            for (const Event& event : events_) {
                if (event.message == message) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    static constexpr std::chrono::seconds kSafetyBound{60};

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;               // guarded by lock_
    std::function<void(const Event&)> hook_;  // guarded by lock_
};

}  // namespace endpoint::sdk::api::testing
