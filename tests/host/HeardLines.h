// Lines a host's callbacks write on the library's threads, waited for by count on the test's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class HeardLines {
public:
    // Notifies under the lock, so that a waiter that then releases this object cannot do so while the
    // adding thread is still inside.
    void add(std::string line) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    // The lines once there are at least count, or what there is after a generous bound, only against a
    // hang: a working library calls back at once.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait_for(hold, std::chrono::seconds(60), [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};
