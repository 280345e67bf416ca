// The statistics record updated by the detection threads of several providers while reports are
// read: no update is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sockets/jinet/cda/JCdaStats.h"

namespace sockets::jinet {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 1000;

TEST(JCdaStatsConcurrency, EightThreadsAddSourcesAndEveryBitArrives) {
    JCdaStats stats;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            while (!go.load()) {
            }
            for (int round = 0; round < kRounds; ++round) {
                stats.addProxySource(1u << index);
                stats.addSocksProxySource(1u << (index + kThreads));
                if (round % 100 == 0) {
                    (void)stats.getReport();
                }
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_STREQ(stats.getReport().c_str(), "m1W0.0.0.0T0_v0.0.0V0p0.0S65535A0.0.0.0M0L0e0");
}

}  // namespace
}  // namespace sockets::jinet
