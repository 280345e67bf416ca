/*
 * Tests COsTrustCache, which remembers accepted chains by a key made from the leaf and chain bytes
 * and forgets them after their lifetime, capped at kLifetimeMs, or when kCapacity is exceeded. A
 * FakeClock moved by hand drives expiry. The tests cover key distinctness, expiry, renewal,
 * eviction of the oldest entry and concurrent use from several threads. Each test builds its own
 * cache around a shared clock.
 */
#include "sockets/linksec/stream/openssl/COsTrustCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"

namespace linksec::stream::openssl {
namespace {

// A clock the test moves by hand.
class FakeClock : public IDeadlineTimeProvider {
public:
    uint32_t now() override { return time.load(); }
    // Starts at 1000 in the lifetimes' units, milliseconds; atomic so cache threads can read it
    // while a test moves it.
    std::atomic<uint32_t> time{1000};
};

std::shared_ptr<QDMemBlock> block(const std::string& text) {
    return std::make_shared<QDMemBlock>(text.data(), text.size());
}

COsTrustCache::Key keyOf(const std::string& leaf, const std::list<std::string>& chain) {
    std::list<std::shared_ptr<QDMemBlock>> blocks;
    for (const std::string& text : chain) {
        blocks.push_back(block(text));
    }
    COsTrustCache::Key key{};
    // keyOf reports failure through its bool; a failed key would still be returned zero-filled, so
    // the expectation is what flags it.
    EXPECT_TRUE(COsTrustCache::keyOf(*block(leaf), blocks, key));
    return key;
}

// Distinct keys by number.
COsTrustCache::Key numbered(size_t number) {
    // Each number gives a different leaf text and so a different key.
    return keyOf("leaf " + std::to_string(number), {});
}

TEST(COsTrustCache, KeysTellChainsApart) {
    EXPECT_EQ(keyOf("leaf", {"intermediate"}), keyOf("leaf", {"intermediate"}));
    EXPECT_NE(keyOf("leaf", {"intermediate"}), keyOf("leaf", {}));
    EXPECT_NE(keyOf("leaf", {"intermediate"}), keyOf("leaf", {"other"}));
    // The same bytes cut into other blocks.
    EXPECT_NE(keyOf("leafi", {"ntermediate"}), keyOf("leaf", {"intermediate"}));
    EXPECT_NE(keyOf("leaf", {"a", "b"}), keyOf("leaf", {"b", "a"}));
}

TEST(COsTrustCache, RemembersAnAcceptanceForItsLifetime) {
    const auto clock = std::make_shared<FakeClock>();
    COsTrustCache cache(clock);
    const COsTrustCache::Key key = numbered(1);
    EXPECT_FALSE(cache.isTrusted(key));

    cache.rememberTrusted(key, 5000);
    EXPECT_TRUE(cache.isTrusted(key));
    EXPECT_FALSE(cache.isTrusted(numbered(2)));
    clock->time += 4999;
    EXPECT_TRUE(cache.isTrusted(key));
    clock->time += 1;
    // Remembered at 1000 for 5000: still trusted at 5999 but not at 6000, so the end is exclusive.
    EXPECT_FALSE(cache.isTrusted(key));
    // Forgotten, not only hidden.
    clock->time -= 1;
    EXPECT_FALSE(cache.isTrusted(key));
}

TEST(COsTrustCache, NoAcceptanceOutlivesThirtyMinutes) {
    const auto clock = std::make_shared<FakeClock>();
    COsTrustCache cache(clock);
    // A week is asked for, but trust ends at kLifetimeMs.
    cache.rememberTrusted(numbered(1), 7 * 24 * 3600 * 1000u);
    clock->time += COsTrustCache::kLifetimeMs - 1;
    EXPECT_TRUE(cache.isTrusted(numbered(1)));
    clock->time += 1;
    EXPECT_FALSE(cache.isTrusted(numbered(1)));

    // A zero lifetime is never trusted, not even at once.
    cache.rememberTrusted(numbered(2), 0);
    EXPECT_FALSE(cache.isTrusted(numbered(2)));
}

TEST(COsTrustCache, RememberingAgainRenewsTheLifetime) {
    const auto clock = std::make_shared<FakeClock>();
    COsTrustCache cache(clock);
    cache.rememberTrusted(numbered(1), 1000);
    clock->time += 900;
    cache.rememberTrusted(numbered(1), 1000);
    clock->time += 900;
    // Renewed at 900, it now ends at 1900, so at 1800 it is still trusted; the first lifetime
    // would have ended at 1000.
    EXPECT_TRUE(cache.isTrusted(numbered(1)));
}

TEST(COsTrustCache, TheOldestGoesWhenFull) {
    const auto clock = std::make_shared<FakeClock>();
    COsTrustCache cache(clock);
    // kCapacity + 1 entries, numbered 0 to kCapacity; number 0, remembered first, is the one
    // evicted.
    for (size_t i = 0; i <= COsTrustCache::kCapacity; ++i) {
        cache.rememberTrusted(numbered(i), 60000);
    }
    EXPECT_FALSE(cache.isTrusted(numbered(0)));
    for (size_t i = 1; i <= COsTrustCache::kCapacity; ++i) {
        EXPECT_TRUE(cache.isTrusted(numbered(i))) << i;
    }
}

TEST(COsTrustCacheConcurrency, ThreadsRememberAndAskAtOnce) {
    const auto clock = std::make_shared<FakeClock>();
    COsTrustCache cache(clock);
    constexpr size_t kThreads = 4;
    constexpr size_t kKeysEach = 50;
    std::vector<COsTrustCache::Key> keys;
    for (size_t i = 0; i < kThreads * kKeysEach; ++i) {
        keys.push_back(numbered(i));
    }
    std::atomic<size_t> missing{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        // Each thread works only on its own slice of keys, so a miss can only come from the cache
        // itself.
        threads.emplace_back([&, t] {
            for (size_t i = t * kKeysEach; i < (t + 1) * kKeysEach; ++i) {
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
    EXPECT_TRUE(cache.isTrusted(keys.front()));
    EXPECT_TRUE(cache.isTrusted(keys.back()));
}

}  // namespace
}  // namespace linksec::stream::openssl
