// The number of the library's current run: raised by each successful start and by each stop, so that
// an object can remember the run it was made in and tell that it has ended. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace endpoint::sdk::api {

class RunNumber {
public:
    RunNumber() = delete;

    // 0 until the first start.
    static uint64_t current() { return number_.load(); }
    // Called by the start and the stop, under the runtime lock.
    static void advance() { number_.fetch_add(1); }

private:
    static inline std::atomic<uint64_t> number_{0};
};

}  // namespace endpoint::sdk::api
