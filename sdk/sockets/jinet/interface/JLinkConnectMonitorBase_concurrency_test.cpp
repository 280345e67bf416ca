// Notifications from a platform thread while other threads add and remove listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"

namespace sockets::jinet {
namespace {

// Rounds per thread: notifications on one thread, add-and-remove pairs on each of two others.
constexpr int kMonitorRounds = 2000;

TEST(LinkConnectMonitorConcurrency, NotificationsRunWhileListenersComeAndGo) {
    testing::JFakeLinkMonitor monitor;
    const auto steady = std::make_shared<testing::JRecordingLinkListener>();
    // The steady listener stays registered and alive for the whole test, so it must hear every
    // notification.
    monitor.addListener(steady);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // All three threads spin until go is set, so their work overlaps.
        while (!go.load()) {
        }
        for (int round = 0; round < kMonitorRounds; ++round) {
            monitor.notifyDefaultRouteChanged(round % 5);
        }
    });
    for (int index = 0; index < 2; ++index) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int round = 0; round < kMonitorRounds; ++round) {
                // The last reference to passing is dropped when the round ends, so an odd round's
                // entry expires at once.
                auto passing = std::make_shared<testing::JRecordingLinkListener>();
                monitor.addListener(passing);
                if (round % 2 == 0) {
                    monitor.removeListener(passing);
                }
                // Odd rounds leave a dead entry behind, which the notifications skip.
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    // One record per notification, none lost or doubled, assuming the fake monitor leaves
    // monitoring on.
    EXPECT_EQ(steady->heard().size(), static_cast<size_t>(kMonitorRounds));
}

}  // namespace
}  // namespace sockets::jinet
