/*
 * Eight threads ask for the system version while nothing is cached, and their minor numbers are
 * then checked against what a later call returns.
 */
#include "qdrt/platform/QDPlatform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qdrt/platform/testing/QDPlatformTestPeer.h"

namespace {

TEST(QDPlatformConcurrency, FirstCallsAgreeOnTheVersion) {
    // Empties the cache so that the threads' calls are the first reads and race to fill it.
    QDPlatformTestPeer::forgetOSVersion();
    constexpr int kThreads = 8;
    std::vector<uint32_t> minors(kThreads, 99);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&minors, index] {
            uint32_t major = 0;
            uint32_t patch = 0;
            (void)QDPlatform::getOSVersion(major, minors[index], patch);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    ASSERT_EQ(QDPlatform::getOSVersion(major, minor, patch).getCode(), QDError::eNoError);
    for (uint32_t seen : minors) {
        EXPECT_EQ(seen, minor);
    }
}

}  // namespace
