// A one-time event that one thread announces and another waits for, with a bound that only a broken
// peer reaches.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class Completion {
public:
    void complete() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        changed_.notify_all();
    }
    // True once complete() has run; false when bound passes first.
    bool wait(std::chrono::seconds bound = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, bound, [this] { return done_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
};
