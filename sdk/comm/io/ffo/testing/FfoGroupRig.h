// Test helper: a fast-failover main object on a fake clock without its scheduler thread (the test
// runs the passes), one group of it, servers for the group, and channels connected over loopback
// pairs through the group's connect callbacks, the test playing the servers. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/io/ffo/CFFOConnector.h"
#include "comm/io/ffo/CFFOGroup.h"
#include "comm/io/ffo/CFFOMain.h"
#include "comm/io/ffo/CFFOServer.h"
#include "comm/io/ffo/testing/CFFOGroupTestPeer.h"
#include "comm/io/ffo/testing/CFFOMainTestPeer.h"
#include "comm/io/ffo/testing/CFFOSchedulerTestPeer.h"
#include "comm/io/ffo/testing/LoopbackSocketPair.h"
#include "comm/io/ffo/testing/RecordingServerOwner.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace comm::io::ffo::testing {

// What most rigs are made of: a microsecond count of one second, a group of two channels "a" and "b",
// and a server address for each.
constexpr int64_t kSecondUs = 1000000;
inline const TStringList kAB = {QDString("a"), QDString("b")};
inline const TStringList kIps = {QDString("10.0.0.1"), QDString("10.0.0.2")};

// A channel unit carrying sequence.
inline std::string unit(uint16_t sequence) {
    return std::string{'A', 'B', static_cast<char>(sequence & 0xFF), static_cast<char>(sequence >> 8)};
}

class FfoGroupRig {
public:
    // The random source answers firstSequence, so the group's pings count up from it.
    explicit FfoGroupRig(const TStringList& isps, uint16_t firstSequence = 6) {
        CFFOMain::Settings settings;
        settings.clock = clock;
        settings.random = [firstSequence] { return firstSequence; };
        settings.schedulerThread = false;
        main = std::make_shared<CFFOMain>(settings);
        EXPECT_EQ(main->getGroup(isps, group).getCode(), 2000u);
    }

    // A server with ips per label, registered with the group.
    std::shared_ptr<CFFOServer> addServer(
        const TStringList& ips,
        const std::shared_ptr<RecordingServerOwner>& owner = std::make_shared<RecordingServerOwner>(),
        bool enabled = true) {
        auto server = std::make_shared<CFFOServer>(enabled, owner);
        server->setIsps(group->getIsps());
        server->setAddresses(ips, {});
        server->setPorts({4000});
        EXPECT_EQ(server->setGroup(group).getCode(), 2000u);
        return server;
    }
    // The connector's report of a request for label.
    CFFOConnector::ConnectRequest request(const char* label, const char* address) {
        return CFFOConnector::ConnectRequest(QDString(label), QDString(address), nullptr, group,
                                             CFFOConnector::Limits(), &stopping_);
    }
    void connect(const char* label, const char* address, LoopbackSocketPair& pair, int32_t cookie = 1) {
        (void)group->onConnected(request(label, address), QDString(address), cookie, pair.near);
    }
    // Connects channel "a" at 10.0.0.1 over a and "b" at 10.0.0.2 over b.
    void connectBoth(LoopbackSocketPair& a, LoopbackSocketPair& b) {
        connect("a", "10.0.0.1", a);
        connect("b", "10.0.0.2", b);
    }
    void fail(const char* label, const char* address, QDResultCode code, int32_t wait = 0) {
        (void)group->onConnectFailed(request(label, address), QDString(address), QDResult(code), wait);
    }
    void data(const char* label, const char* address, LoopbackSocketPair& pair) {
        (void)group->onData(now(), QDString(label), QDString(address), pair.near);
    }
    void tick() { (void)group->onTick(now()); }
    int64_t now() const { return static_cast<int64_t>(clock->getMicroseconds()); }
    // The due times of the delayed tasks, relative to now.
    std::vector<int64_t> dueFromNow() {
        std::vector<int64_t> times = CFFOSchedulerTestPeer::dueTimes(CFFOMainTestPeer::scheduler(*main));
        for (int64_t& time : times) {
            time -= now();
        }
        return times;
    }
    // Runs one scheduler pass (due tasks, a tick, the minute call), without waiting.
    void pass() { (void)CFFOSchedulerTestPeer::runPass(CFFOMainTestPeer::scheduler(*main), 0); }
    // A field of label's channel, read under the group's lock.
    template <class Read>
    auto channel(const char* label, Read&& read) {
        decltype(read(std::declval<CFFOGroup::AddrStat&>())) value{};
        EXPECT_TRUE(
            CFFOGroupTestPeer::withChannel(*group, label, [&](CFFOGroup::AddrStat& c) { value = read(c); }));
        return value;
    }

    const std::shared_ptr<sockets::jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<sockets::jscheduler::JFakeSchedulerClock>(6000000);
    std::shared_ptr<CFFOMain> main;
    CFFOGroupPtr group;

private:
    const std::atomic<bool> stopping_{false};
};

}  // namespace comm::io::ffo::testing
