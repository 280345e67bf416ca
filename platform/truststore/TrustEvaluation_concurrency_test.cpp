/*
 * Checks that evaluations running at once on several threads each get their own chain's verdict
 * while sharing one process-wide store: even threads evaluate a valid leaf and odd threads an
 * expired one, ten rounds each.
 */
#include "platform/truststore/TrustEvaluation.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/testing/TrustEvaluationTesting.h"

namespace platform::truststore {
namespace {

using testing::certs;
using testing::evaluate;
using TrustEvaluationConcurrency = testing::TrustedTestRoot;

TEST_F(TrustEvaluationConcurrency, EvaluationsShareTheStore) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 10;
    // Each thread counts only in its own slot, so no two threads write the same element, and the
    // final comparison shows which thread went wrong.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const bool expired = t % 2 == 1;
            const std::vector<uint8_t>* leaf = expired ? &certs().expiredLeaf->der() : &certs().leaf->der();
            for (int round = 0; round < kRounds; ++round) {
                TrustVerdict verdict =
                    evaluate({leaf, &certs().intermediate->der()}, TrustPolicy::eSslServer);
                if (verdict.outcome != (expired ? TrustOutcome::eExpired : TrustOutcome::eTrusted)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace platform::truststore
