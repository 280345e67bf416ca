// The monitor host's monitor is set on the installing thread while specs are stored on the
// discovery thread: the host reads it under its own lock and never calls a released one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/testing/JRecordingConnSpecMonitor.h"

namespace sockets::jinet {
namespace {

constexpr int kRounds = 1000;

TEST(ConnSpecMonitorHostConcurrency, MonitorsComeAndGoWhileSpecsAreStored) {
    const auto store = std::make_shared<JConnectionSpecStore>();
    const auto host = std::make_shared<JConnSpecMonitorHost>();
    host->setStoreAndAuthProvider(store, nullptr);
    const auto kept = std::make_shared<testing::JRecordingConnSpecMonitor>();
    std::atomic<bool> go{false};
    std::thread storing([&] {
        while (!go.load()) {
        }
        for (int round = 0; round < kRounds; ++round) {
            auto spec = std::make_shared<JConnectionSpec>();
            spec->protocol = eProtocolHttps;
            spec->port = static_cast<uint16_t>(round + 1);
            store->storeSpec(spec);
        }
    });
    std::thread installing([&] {
        while (!go.load()) {
        }
        for (int round = 0; round < kRounds; ++round) {
            // A monitor released at once, as its owner may drop it while specs arrive.
            host->setMonitor(std::make_shared<testing::JRecordingConnSpecMonitor>());
        }
        host->setMonitor(kept);
    });
    go.store(true);
    storing.join();
    installing.join();

    auto last = std::make_shared<JConnectionSpec>();
    last->protocol = eProtocolHttp;
    store->storeSpec(last);
    ASSERT_FALSE(kept->notices().empty());
    EXPECT_EQ(kept->notices().back().spec->protocol, 0u);
}

}  // namespace
}  // namespace sockets::jinet
