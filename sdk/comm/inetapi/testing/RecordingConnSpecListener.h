// Test helper: a connection-spec listener that records each spec it hears with the system name of
// the thread it heard it on, and lets a test wait for a number of them. It answers a set failure
// code to show that the monitor ignores answers. For test programs only.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "comm/inetapi/IConnSpecMonitorListener.h"

namespace InetAPI::testing {

class RecordingConnSpecListener : public IConnSpecMonitorListener {
public:
    struct Heard {
        ISerializableConnectionSpecPtr spec;
        std::string threadName;
    };

    explicit RecordingConnSpecListener(QDResultCode answer = QDError::eNoError) : answer_(answer) {}

    QDResult onConnectionSpecChanged(const ISerializableConnectionSpecPtr& spec) override {
        char name[16] = {};
        (void)pthread_getname_np(pthread_self(), name, sizeof(name));
        {
            std::lock_guard<std::mutex> guard(mutex_);
            heard_.push_back({spec, name});
            // Under the lock: a waiter that sees this may destroy the helper at once.
            changed_.notify_all();
        }
        return answer_;
    }

    // Waits until count specs were heard; a minute bounds a broken run only.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return heard_.size() >= count; });
    }

    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> guard(mutex_);
        return heard_;
    }

private:
    const QDResultCode answer_;
    std::mutex mutex_;  // guards heard_
    std::condition_variable changed_;
    std::vector<Heard> heard_;
};

}  // namespace InetAPI::testing
