// Test helpers of the trust cache: a clock moved by hand and keys made of texts. Header-only: for test
// programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"

namespace linksec::testing {

// A clock the test moves by hand.
class FakeClock : public IDeadlineTimeProvider {
public:
    uint32_t now() override { return time.load(); }
    std::atomic<uint32_t> time{1000};
};

inline std::shared_ptr<QDMemBlock> block(const std::string& text) {
    return std::make_shared<QDMemBlock>(text.data(), text.size());
}

inline stream::openssl::CChainTrustCache::Key keyOf(const std::string& leaf,
                                                    const std::list<std::string>& chain) {
    std::list<std::shared_ptr<QDMemBlock>> blocks;
    for (const std::string& text : chain) {
        blocks.push_back(block(text));
    }
    stream::openssl::CChainTrustCache::Key key{};
    EXPECT_TRUE(stream::openssl::CChainTrustCache::keyOf(*block(leaf), blocks, key));
    return key;
}

// Distinct keys by number.
inline stream::openssl::CChainTrustCache::Key numbered(size_t number) {
    return keyOf("leaf " + std::to_string(number), {});
}

}  // namespace linksec::testing
