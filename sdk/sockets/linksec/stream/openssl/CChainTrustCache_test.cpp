/*
 * Checks that keys tell chains apart, and checks the cache's lifetime, its cap, renewal and
 * eviction. Time is driven through a fake clock that the cache shares.
 */
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/linksec/testing/CChainTrustCacheTesting.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::FakeClock;
using linksec::testing::keyOf;
using linksec::testing::numbered;

TEST(CChainTrustCache, KeysTellChainsApart) {
    EXPECT_EQ(keyOf("leaf", {"intermediate"}), keyOf("leaf", {"intermediate"}));
    EXPECT_NE(keyOf("leaf", {"intermediate"}), keyOf("leaf", {}));
    EXPECT_NE(keyOf("leaf", {"intermediate"}), keyOf("leaf", {"other"}));
    // The same bytes cut into other blocks.
    EXPECT_NE(keyOf("leafi", {"ntermediate"}), keyOf("leaf", {"intermediate"}));
    // Block order counts, because the digest takes the blocks in list order.
    EXPECT_NE(keyOf("leaf", {"a", "b"}), keyOf("leaf", {"b", "a"}));
}

TEST(CChainTrustCache, RemembersAnAcceptanceForItsLifetime) {
    const auto clock = std::make_shared<FakeClock>();
    CChainTrustCache cache(clock);
    const CChainTrustCache::Key key = numbered(1);
    EXPECT_FALSE(cache.isTrusted(key));

    cache.rememberTrusted(key, 5000);
    EXPECT_TRUE(cache.isTrusted(key));
    EXPECT_FALSE(cache.isTrusted(numbered(2)));
    clock->time += 4999;
    EXPECT_TRUE(cache.isTrusted(key));
    clock->time += 1;
    // Exactly 5000 ms after it was remembered, the entry no longer counts as trusted.
    EXPECT_FALSE(cache.isTrusted(key));
    // Forgotten, not only hidden.
    clock->time -= 1;
    EXPECT_FALSE(cache.isTrusted(key));
}

TEST(CChainTrustCache, NoAcceptanceOutlivesThirtyMinutes) {
    const auto clock = std::make_shared<FakeClock>();
    CChainTrustCache cache(clock);
    // A week is capped to kLifetimeMs, 1,800,000 ms, so the entry is gone at that point rather
    // than after seven days.
    cache.rememberTrusted(numbered(1), 7 * 24 * 3600 * 1000u);
    clock->time += CChainTrustCache::kLifetimeMs - 1;
    EXPECT_TRUE(cache.isTrusted(numbered(1)));
    clock->time += 1;
    EXPECT_FALSE(cache.isTrusted(numbered(1)));

    // A zero lifetime is ignored, so nothing is stored.
    cache.rememberTrusted(numbered(2), 0);
    EXPECT_FALSE(cache.isTrusted(numbered(2)));
}

TEST(CChainTrustCache, RememberingAgainRenewsTheLifetime) {
    const auto clock = std::make_shared<FakeClock>();
    CChainTrustCache cache(clock);
    cache.rememberTrusted(numbered(1), 1000);
    clock->time += 900;
    // Renewed at 900 ms, the deadline moves to 1900 ms. At 1800 ms the key is still trusted,
    // though the first deadline of 1000 ms has passed.
    cache.rememberTrusted(numbered(1), 1000);
    clock->time += 900;
    EXPECT_TRUE(cache.isTrusted(numbered(1)));
}

TEST(CChainTrustCache, TheOldestGoesWhenFull) {
    const auto clock = std::make_shared<FakeClock>();
    CChainTrustCache cache(clock);
    // This makes kCapacity + 1 inserts, 257 in all, so the last one pushes out numbered(0), the
    // oldest.
    for (size_t i = 0; i <= CChainTrustCache::kCapacity; ++i) {
        cache.rememberTrusted(numbered(i), 60000);
    }
    EXPECT_FALSE(cache.isTrusted(numbered(0)));
    for (size_t i = 1; i <= CChainTrustCache::kCapacity; ++i) {
        EXPECT_TRUE(cache.isTrusted(numbered(i))) << i;
    }
}

}  // namespace
}  // namespace linksec::stream::openssl
