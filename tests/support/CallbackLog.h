// Test helper: what a test's listeners or a host's callbacks heard, one line a call in the order
// heard, with the name of the thread of each call, and waits for it. Any thread adds; any thread reads
// and waits. Header-only: for test programs, never for the library.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qdtest {

class CallbackLog {
public:
    // Notifies under the lock: a waiter that sees its count may destroy the log at once, so the
    // notification must be over before the waiter can get the lock back.
    void add(std::string line) {
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(std::move(line));
        threads_.emplace_back(thread);
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // The system names of the threads the lines came on, in the same order.
    std::vector<std::string> threads() const {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_;
    }
    // Whether count callbacks came; waits for them up to a safety bound.
    bool waitFor(size_t count) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kPatience, [&] { return lines_.size() >= count; });
    }
    // The lines once count callbacks came, or those heard by the safety bound.
    std::vector<std::string> waitForLines(size_t count) const {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, kPatience, [&] { return lines_.size() >= count; });
        return lines_;
    }
    // Whether a callback line beginning with one of prefixes came; waits for it up to a safety bound.
    bool waitForLineStarting(const std::vector<std::string>& prefixes) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kPatience, [&] {
            for (const std::string& line : lines_) {
                for (const std::string& prefix : prefixes) {
                    if (line.compare(0, prefix.size(), prefix) == 0) {
                        return true;
                    }
                }
            }
            return false;
        });
    }

private:
    // Only a broken run comes near it.
    static constexpr std::chrono::seconds kPatience{60};

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;    // guarded by lock_
    std::vector<std::string> threads_;  // guarded by lock_
};

}  // namespace qdtest
