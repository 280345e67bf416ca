/*
 * Eight threads each build and copy a thousand 60-second deadlines on the shared uptime clock at
 * once, counting any that answer wrongly.
 */
#include "qdrt/time/QDDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(QDDeadlineConcurrency, ThreadsShareTheUptimeClock) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 1000; ++i) {
                const QDDeadline deadline(60000);
                const QDDeadline copy = deadline;
                // A fresh 60000 ms deadline cannot have passed, nor have more than its time-out
                // left.
                if (copy.isExpired() || copy.getRemaining() > 60000) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
