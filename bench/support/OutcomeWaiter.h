// Hands the outcome of one HTTP request at a time from the thread that hears it to a benchmark's
// thread, and says whether it was a 200 with the expected body. Whatever listener or handler hears
// the request settles it; the benchmark's thread waits. Header-only. Any thread settles, one waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace qdbench {

class OutcomeWaiter {
public:
    // Records the outcome of the request under way: its status (0 for a failure), its body bytes and
    // the failure's text (empty for a response); wakes the waiting thread.
    void settle(int32_t status, uint64_t size, std::string failure) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            status_ = status;
            size_ = size;
            failure_ = std::move(failure);
            done_ = true;
        }
        // Woken after the unlock, the waiter does not block again on the mutex still held.
        settled_.notify_one();
    }

    // Waits for the outcome of the request under way: empty for a 200 with expected body bytes,
    // otherwise why not.
    std::string wait(uint64_t expected) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!settled_.wait_for(lock, kPatience, [this] { return done_; })) {
            return "no outcome in time";
        }
        done_ = false;
        if (!failure_.empty()) {
            return failure_;
        }
        if (status_ != kOk) {
            return "status " + std::to_string(status_);
        }
        if (size_ != expected) {
            return std::to_string(size_) + " of " + std::to_string(expected) + " body bytes";
        }
        return "";
    }

private:
    static constexpr int32_t kOk = 200;
    // Beyond the requests' own time-outs: only a broken run comes near it.
    static constexpr std::chrono::seconds kPatience{120};

    std::mutex mutex_;  // guards the members below
    std::condition_variable settled_;
    bool done_ = false;    // an outcome waits to be taken
    int32_t status_ = 0;   // the response's status; 0 for a failure
    uint64_t size_ = 0;    // body bytes
    std::string failure_;  // the failure's text; empty for a response
};

}  // namespace qdbench
