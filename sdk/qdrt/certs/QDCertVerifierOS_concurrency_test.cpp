/*
 * Checks that one verifier gives correct answers while four threads verify through it at once.
 * Even threads use the good leaf and expect 2000, odd threads the expired leaf and expect 9000,
 * ten rounds each, all against host "server.test" via the intermediate.
 */
#include "qdrt/certs/QDCertVerifierOS.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "qdrt/certs/testing/QDCertVerifierOSTesting.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace certs {
namespace {

using testing::Chain;
using testing::chainOf;
using testing::testCerts;
using QDCertVerifierOSConcurrency = testing::TrustedTestRoot;

TEST_F(QDCertVerifierOSConcurrency, OneVerifierChecksFromSeveralThreads) {
    std::shared_ptr<ICertVerifier> verifier;
    ASSERT_EQ(QDCertVerifierOS::create(2, 2, verifier).getCode(), 2000u);
    constexpr int kThreads = 4;
    constexpr int kRounds = 10;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread counts mistakes only in its own slot of wrong, so no element is written by
        // two threads.
        threads.emplace_back([t, &verifier, &wrong] {
            const qdtest::TestCertificateSet& set = testCerts();
            const bool expired = t % 2 == 1;
            const QDMemBlock leaf(expired ? set.expiredLeaf->der().data() : set.leaf->der().data(),
                                  expired ? set.expiredLeaf->der().size() : set.leaf->der().size());
            const Chain chain = chainOf({set.intermediate});
            for (int round = 0; round < kRounds; ++round) {
                // A fresh reader every round over the thread's own block.
                QDMemReader reader(leaf);
                const QDResult result = verifier->verify(reader, "server.test", chain);
                if (result.getCode() != (expired ? 9000u : 2000u)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Comparing the whole vector shows which thread got wrong answers, and how many.
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace certs
