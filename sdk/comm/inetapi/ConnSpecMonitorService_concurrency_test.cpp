#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "comm/inetapi/ConnSpecMonitorService.h"
#include "comm/inetapi/SerializableConnectionSpec.h"
#include "comm/inetapi/testing/RecordingConnSpecListener.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace InetAPI {
namespace {

using testing::RecordingConnSpecListener;

// How many specs the storing thread reports.
constexpr uint16_t kSpecs = 200;
// How many listeners come and go meanwhile.
constexpr int kPassingListeners = 100;

std::vector<uint32_t> portsHeard(RecordingConnSpecListener& listener) {
    std::vector<uint32_t> ports;
    for (const RecordingConnSpecListener::Heard& heard : listener.heard()) {
        ports.push_back(std::static_pointer_cast<SerializableConnectionSpec>(heard.spec)->targetPort);
    }
    return ports;
}

// Specs arrive on a storing thread while listeners register, leave, and are dropped while still
// registered. A listener there throughout hears every spec once, in order; each passing listener
// hears a rising run of specs, starting with the one current when it came.
TEST(ConnSpecMonitorServiceConcurrency, SpecsArriveWhileListenersComeAndGo) {
    ConnSpecMonitorService monitor;
    const auto steady = std::make_shared<RecordingConnSpecListener>();
    ASSERT_EQ(monitor.addListener(steady).getCode(), 2000u);

    std::thread storing([&monitor] {
        const sockets::jinet::JCredentials credentials;
        for (uint16_t port = 1; port <= kSpecs; ++port) {
            auto spec = std::make_shared<sockets::jinet::ConnectionSpec>();
            spec->protocol = sockets::jinet::eProtocolJedi;
            spec->port = port;
            monitor.notify(spec, credentials);
        }
    });
    std::vector<std::shared_ptr<RecordingConnSpecListener>> passing;
    for (int i = 0; i < kPassingListeners; ++i) {
        auto listener = std::make_shared<RecordingConnSpecListener>();
        EXPECT_EQ(monitor.addListener(listener).getCode(), 2000u);
        if (i % 3 == 0) {
            EXPECT_EQ(monitor.removeListener(listener).getCode(), 2000u);
        }
        if (i % 3 == 1) {
            // Dropped while registered: its entry stays, skipped from now on.
            listener.reset();
            continue;
        }
        passing.push_back(listener);
    }
    storing.join();

    ASSERT_TRUE(steady->waitFor(kSpecs));
    std::vector<uint32_t> every;
    for (uint32_t port = 1; port <= kSpecs; ++port) {
        every.push_back(port);
    }
    EXPECT_EQ(portsHeard(*steady), every);
    for (const auto& listener : passing) {
        const std::vector<uint32_t> ports = portsHeard(*listener);
        for (size_t i = 1; i < ports.size(); ++i) {
            EXPECT_LT(ports[i - 1], ports[i]);
        }
    }
    // A notification still queued holds its listener, so a dropped one's entry is not empty yet. The
    // one worker runs its tasks in order: once a listener added last has heard, none is left.
    const auto last = std::make_shared<RecordingConnSpecListener>();
    ASSERT_EQ(monitor.addListener(last).getCode(), 2000u);
    ASSERT_TRUE(last->waitFor(1));
    // The dropped listeners' entries match an empty listener, one each.
    int goneEntries = 0;
    while (monitor.removeListener(nullptr).getCode() == 2000u) {
        ++goneEntries;
    }
    EXPECT_EQ(goneEntries, kPassingListeners / 3);
}

}  // namespace
}  // namespace InetAPI
