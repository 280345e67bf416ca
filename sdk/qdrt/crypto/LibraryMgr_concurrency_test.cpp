/*
 * Checks that eight threads calling getInstance at once all receive one started manager, as the
 * registry guard serialises its creation.
 */
#include "qdrt/crypto/LibraryMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace kelcrypto {
namespace openssl {
namespace {

TEST(LibraryMgrConcurrency, ConcurrentRequestsGetTheSameManager) {
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<ILibraryMgr>> managers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot, so the vector needs no lock before the joins.
        threads.emplace_back([&managers, i] { managers[i] = LibraryMgr::getInstance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::shared_ptr<ILibraryMgr>& manager : managers) {
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager, managers[0]);
        EXPECT_TRUE(manager->isStarted());
    }
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
