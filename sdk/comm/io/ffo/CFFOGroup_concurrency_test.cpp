#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOMonitor.h"
#include "comm/io/ffo/testing/FfoGroupRig.h"
#include "comm/io/ffo/testing/RecordingMonitorOwner.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"

namespace comm::io::ffo {
namespace {

using testing::FfoGroupRig;
using testing::kAB;
using testing::kIps;
using testing::LoopbackSocketPair;
using testing::RecordingAllDownListener;
using testing::RecordingMonitorOwner;
using testing::RecordingServerOwner;

constexpr int kRounds = 200;

// The main object asks every group whether it is all down under its own lock while other threads
// restart a group, take servers away and add them again, and channels fail: neither side waits for
// the other.
TEST(FfoGroupConcurrency, AllDownReportsWhileGroupsChange) {
    FfoGroupRig rig(kAB);
    CFFOGroupPtr other;
    ASSERT_EQ(rig.main->getGroup({QDString("x")}, other).getCode(), 2000u);
    const auto steady = rig.addServer(kIps);  // keeps the group listed
    const auto listener = std::make_shared<RecordingAllDownListener>();
    ASSERT_EQ(rig.main->addAllDownListener(listener).getCode(), 2000u);
    std::atomic<bool> done{false};
    std::thread reporting([&] {
        while (!done) {
            rig.main->markConnected(other.get());
            rig.main->notifyAllDown(other.get());
        }
    });
    std::thread changing([&] {
        for (int i = 0; i < kRounds; ++i) {
            auto server = rig.addServer(kIps, std::make_shared<RecordingServerOwner>(), i % 2 == 0);
            (void)rig.group->restart();
            (void)server->setEnabled(i % 3 == 0);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        rig.fail("a", "10.0.0.1", QDError::eIOError);
        rig.fail("b", "10.0.0.2", QDError::eIOError);
    }
    changing.join();
    done = true;
    reporting.join();
    (void)listener->take();
}

// The owner reads statistics and switches while the scheduler thread's evaluations read the same
// monitor under the group's lock.
TEST(FfoGroupConcurrency, StatisticsWhileEvaluating) {
    FfoGroupRig rig(kAB);
    const auto server = rig.addServer(kIps);
    const auto owner = std::make_shared<RecordingMonitorOwner>();
    auto monitor = std::make_shared<CFFOMonitor>(owner, rig.now());
    monitor->setIsps(kAB);
    ASSERT_EQ(monitor->attach(rig.group).getCode(), 2000u);
    monitor->setVerbose(false);
    LoopbackSocketPair a;
    LoopbackSocketPair b;
    rig.connectBoth(a, b);
    std::atomic<bool> done{false};
    std::thread owning([&] {
        FFOStatistics statistics;
        for (int i = 0; !done; ++i) {
            monitor->getStatistics(statistics);
            (void)monitor->setChannel(i % 2);
        }
    });
    for (int second = 0; second < kRounds; ++second) {
        rig.tick();
        rig.clock->advance(5 + second % 3);
        a.send(a.received());
        rig.data("a", "10.0.0.1", a);
        rig.clock->advance(50);
        b.send(b.received());
        rig.data("b", "10.0.0.2", b);
        rig.clock->advance(945 - second % 3);
    }
    done = true;
    owning.join();
    (void)owner->take();
}

}  // namespace
}  // namespace comm::io::ffo
