#include "comm/io/ffo/FFOModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "comm/io/ffo/testing/RecordingMonitorOwner.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"

namespace comm::io::ffo {
namespace {

using sockets::jinet::testing::countThreadsNamed;
using sockets::jinet::testing::noThreadNamedLikeWithin;

// The first line of a result's text, without its location.
std::string moduleFirstLine(const QDResult& result) {
    const std::string text = result.getText();
    return text.substr(0, std::min(text.find(" at "), text.find('\n')));
}

// A second start leaves the running module alone and is refused; after a stop it starts again, and
// a stop while stopped changes nothing. The two threads live exactly while the module runs: a stop
// joins them, after which they leave the process's thread list within a moment.
TEST(FFOModuleTest, StartsOnceUntilStopped) {
    // An earlier test may have stopped a module just now: its joined threads may still be listed.
    ASSERT_TRUE(noThreadNamedLikeWithin("FFOScheduler"));
    ASSERT_TRUE(noThreadNamedLikeWithin("FFOConnectThrea"));
    EXPECT_EQ(initialize().getCode(), 2000u);
    const std::shared_ptr<CFFOMain> main = currentMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(countThreadsNamed("FFOScheduler"), 1);
    EXPECT_EQ(countThreadsNamed("FFOConnectThrea"), 1);
    EXPECT_EQ(initialize().getCode(), 2020u);
    EXPECT_EQ(currentMain(), main);
    shutdown();
    EXPECT_EQ(currentMain(), nullptr);
    EXPECT_TRUE(noThreadNamedLikeWithin("FFOScheduler"));
    EXPECT_TRUE(noThreadNamedLikeWithin("FFOConnectThrea"));
    shutdown();
    EXPECT_EQ(initialize().getCode(), 2000u);
    shutdown();
}

TEST(FFOModuleTest, EntryPointsNeedTheModule) {
    const TStringList isps = {QDString("isp")};
    IFFOServerPtr server;
    IFFOPingerPtr pinger;
    IFFOMonitorPtr monitor;
    IFFOLatencyMonitorPtr latency;
    const auto owner = std::make_shared<testing::RecordingServerOwner>();
    const QDResult refused[] = {
        createServer(isps, {QDString("10.0.0.1")}, {}, {443}, true, owner, server),
        findPinger(isps, pinger),
        createMonitor(isps, nullptr, monitor),
        createLatencyMonitor(isps, nullptr, latency),
    };
    for (const QDResult& result : refused) {
        EXPECT_EQ(result.getCode(), 2007u);
        EXPECT_EQ(moduleFirstLine(result), "FFO not initialized");
    }
    const auto listener = std::make_shared<testing::RecordingAllDownListener>();
    for (const QDResult& result : {addAllDownListener(listener), removeAllDownListener(listener)}) {
        EXPECT_EQ(result.getCode(), 2007u);
        EXPECT_TRUE(result.isTextEmpty());
    }

    ASSERT_EQ(initialize().getCode(), 2000u);
    EXPECT_EQ(createMonitor(isps, nullptr, monitor).getCode(), 2002u);
    EXPECT_EQ(createLatencyMonitor(isps, nullptr, latency).getCode(), 2002u);
    const QDResult missing = findPinger(isps, pinger);
    EXPECT_EQ(missing.getCode(), 2008u);
    EXPECT_EQ(moduleFirstLine(missing), "Object not found");
    EXPECT_EQ(addAllDownListener(listener).getCode(), 2000u);
    EXPECT_EQ(removeAllDownListener(listener).getCode(), 2000u);
    shutdown();
}

// A monitor keeps the group of its list, which goes with the last monitor.
TEST(FFOModuleTest, MonitorsKeepTheirGroup) {
    ASSERT_EQ(initialize().getCode(), 2000u);
    const TStringList isps = {QDString("isp1"), QDString("isp2")};
    IFFOMonitorPtr monitor;
    IFFOLatencyMonitorPtr latency;
    ASSERT_EQ(createMonitor(isps, std::make_shared<testing::RecordingMonitorOwner>(), monitor).getCode(),
              2000u);
    ASSERT_EQ(
        createLatencyMonitor(isps, std::make_shared<testing::RecordingLatencyOwner>(2), latency).getCode(),
        2000u);
    EXPECT_EQ(monitor->getChannelCount(), 2u);
    IFFOPingerPtr pinger;
    EXPECT_EQ(findPinger(isps, pinger).getCode(), 2000u);
    monitor.reset();
    EXPECT_EQ(findPinger(isps, pinger).getCode(), 2000u);
    latency.reset();
    EXPECT_EQ(findPinger(isps, pinger).getCode(), 2008u);
    shutdown();
}

TEST(FFOModuleTest, JoinsListsWithCommas) {
    EXPECT_STREQ(joinStrings({QDString("a"), QDString("b"), QDString("c")}).c_str(), "a,b,c");
    EXPECT_STREQ(joinStrings({}).c_str(), "");
}

}  // namespace
}  // namespace comm::io::ffo
