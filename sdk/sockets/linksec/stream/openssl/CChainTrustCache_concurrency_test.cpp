/*
 * Four threads each remember their own 50 keys in one cache on a fake clock and look each key up
 * at once. The test counts every key that is not found right after it was remembered.
 */
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "sockets/linksec/testing/CChainTrustCacheTesting.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::FakeClock;
using linksec::testing::numbered;

TEST(CChainTrustCacheConcurrency, ThreadsRememberAndAskAtOnce) {
    const auto clock = std::make_shared<FakeClock>();
    CChainTrustCache cache(clock);
    constexpr size_t kThreads = 4;
    constexpr size_t kKeysEach = 50;
    std::vector<CChainTrustCache::Key> keys;
    for (size_t i = 0; i < kThreads * kKeysEach; ++i) {
        keys.push_back(numbered(i));
    }
    std::atomic<size_t> missing{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t * kKeysEach; i < (t + 1) * kKeysEach; ++i) {
                // The clock never moves, so the 60000 ms lifetime cannot run out during the test.
                cache.rememberTrusted(keys[i], 60000);
                missing += cache.isTrusted(keys[i]) ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The cache holds more than all of them, so every one was found right after it was remembered.
    EXPECT_EQ(missing.load(), 0u);
    // The 200 keys stay under the 256-entry capacity, so the first and the last remembered both
    // survive the other threads' inserts.
    EXPECT_TRUE(cache.isTrusted(keys.front()));
    EXPECT_TRUE(cache.isTrusted(keys.back()));
}

}  // namespace
}  // namespace linksec::stream::openssl
