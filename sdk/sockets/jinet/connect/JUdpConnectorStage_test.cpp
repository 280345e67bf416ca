/*
 * Tests the UDP probe stage against a local peer on loopback, driving a direct plan on a scheduler
 * whose clock is fake. A table of peer answers checks which replies complete or fail the stage. A
 * silent peer checks the resend pauses and the plan's time-out. A closed port checks that the
 * system's ICMP answer shows up as a read failure. Sent pings are counted from the events recorded
 * by the kept I/O monitor of the plan's socket.
 */
#include "sockets/jinet/connect/JUdpConnectorStage.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "peers/udp/UdpPongPeer.h"
#include "sockets/jinet/connect/JUdpSocketCreator.h"
#include "sockets/jinet/connect/testing/JDirectPlan.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jinet/interface/testing/JKeptMonitorFactory.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jinet {
namespace {

using peers::UdpPongPeer;
using testing::JPlanRunner;

// Copies byte for byte, so substr and comparisons work on the raw datagram, including the 0x01
// bytes.
std::string udpTextOf(const std::array<uint8_t, JUdpConnectorStage::kDatagramSize>& datagram) {
    return std::string(datagram.begin(), datagram.end());
}

// A UDP port of 127.0.0.1 that nobody serves: the system answers datagrams to it with ICMP.
uint16_t closedUdpPort() {
    // Binding to port 0 lets the system pick a free port; the port is read back, and the socket is
    // closed so that nobody serves it.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(fd);
    return ntohs(address.sin_port);
}

// A UDP plan as the UDP protocol builds it: a direct stage that opens a datagram socket to the
// port, then the probe; on a scheduler whose clock moves only when the test moves it.
class JUdpConnectorStageTest : public ::testing::Test {
protected:
    // The plan's overall time-out on the fake clock.
    static constexpr uint32_t kTimeoutMs = 60000;

    void start(uint16_t port) {
        const auto creator = std::make_shared<JUdpSocketCreator>();
        creator->setIoMonitorFactory(monitors_);
        // 2000 is the success code the stage's create documents.
        ASSERT_EQ(JUdpConnectorStage::create(stage_).getCode(), 2000u);
        plan_ = std::make_unique<testing::JDirectPlan>(port, std::vector<JConnectorStageBasePtr>{stage_},
                                                       creator);
        plan_->start(scheduler_, kTimeoutMs);
    }

    JPlanRunner& runner() { return plan_->runner(); }

    // Pings the plan's socket has sent so far.
    size_t pingsSent() const {
        // No monitor yet means no socket was opened, so no ping can have gone out.
        if (monitors_->monitors.empty()) {
            return 0;
        }
        // Only the last kept monitor is counted; the table test starts a new plan for each case.
        const std::vector<std::string>& events = monitors_->monitors.back()->events;
        const std::string sent = "written 16: " + udpTextOf(JUdpConnectorStage::ping());
        return static_cast<size_t>(std::count(events.begin(), events.end(), sent));
    }

    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    testing::JWatchingScheduler scheduler_{clock_};
    const std::shared_ptr<testing::JKeptMonitorFactory> monitors_ =
        std::make_shared<testing::JKeptMonitorFactory>();
    std::shared_ptr<JUdpConnectorStage> stage_;
    std::unique_ptr<testing::JDirectPlan> plan_;
};

// The words differ, but the 10 trailing identifier bytes must match, since client and server share
// them.
TEST_F(JUdpConnectorStageTest, TheDatagramsCarryTheProbeIdentifier) {
    const std::string ping = udpTextOf(JUdpConnectorStage::ping());
    const std::string pong = udpTextOf(JUdpConnectorStage::pong());
    EXPECT_EQ(ping.substr(0, 6), "PING\x01\x01");
    EXPECT_EQ(pong.substr(0, 6), "PONG\x01\x01");
    EXPECT_EQ(ping.substr(6), pong.substr(6));
}

// Each case uses a new peer and a new plan. Completion expects code 0 and an empty message, which
// find always matches at position 0.
TEST_F(JUdpConnectorStageTest, AnswersTable) {
    const std::string pong = udpTextOf(JUdpConnectorStage::pong());
    const struct {
        const char* name;
        UdpPongPeer::Answer answer;
        QDResultCode code;    // 0: completed
        const char* message;  // in the failure's text
    } cases[] = {
        {"pong", UdpPongPeer::pong, 0, ""},
        {"pong and 4 bytes more", [&pong](const std::string&) { return pong + "more"; }, 0, ""},
        {"another identifier", [&pong](const std::string&) { return pong.substr(0, 6) + "0123456789"; }, 4002,
         "Received invalid UDP pong reply"},
        {"8 bytes", [&pong](const std::string&) { return pong.substr(0, 8); }, 4002,
         "Incomplete UDP pong message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdpPongPeer peer(c.answer);
        ASSERT_NE(peer.port(), 0);
        start(peer.port());
        ASSERT_TRUE(plan_->runUntilEnded(scheduler_));
        EXPECT_EQ(runner().outcome(), c.code == 0 ? JPlanRunner::eCompleted : JPlanRunner::eFailed);
        EXPECT_EQ(runner().failure().getCode(), c.code) << runner().failure().getText();
        EXPECT_NE(std::string(runner().failure().getText()).find(c.message), std::string::npos)
            << runner().failure().getText();
        // Exactly one ping per case, so the peer's answer decided the outcome before any resend.
        EXPECT_EQ(pingsSent(), 1u);
        EXPECT_EQ(peer.received(), std::vector<std::string>{udpTextOf(JUdpConnectorStage::ping())});
        // Whether the stage completes or fails, no socket watch may be left behind.
        EXPECT_TRUE(scheduler_.watches().empty());
    }
}

TEST_F(JUdpConnectorStageTest, ThePingGoesOutAgainAfter3And6MoreSeconds) {
    UdpPongPeer peer(UdpPongPeer::silence);
    ASSERT_NE(peer.port(), 0);
    start(peer.port());
    // Runs passes until the first ping is on the wire, bounded by the runner's patience.
    for (int pass = 0; pass < JPlanRunner::kPatiencePasses && pingsSent() == 0; ++pass) {
        scheduler_.runOnce(JPlanRunner::kPassMs);
    }
    // A readiness event with nothing to read (a datagram dropped on arrival) leaves the stage waiting.
    stage_->handleSocketEvent(plan_->socket(), jscheduler::ISocketEvent::eRead);
    EXPECT_EQ(runner().calls(), 0) << runner().failure().getText();
    // The expected counts, second by second: the ping at 0, a resend at 3 s once 3 ticks have
    // passed, then a limit of 6 ticks puts the next at 9 s.
    std::vector<size_t> sentBySecond{pingsSent()};
    for (int second = 1; second <= 10; ++second) {
        clock_->advance(JUdpConnectorStage::kTickMs);
        scheduler_.runOnce(0);
        sentBySecond.push_back(pingsSent());
    }
    EXPECT_EQ(sentBySecond, (std::vector<size_t>{1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3}));
    EXPECT_TRUE(peer.waitForDatagrams(3));
    EXPECT_EQ(runner().calls(), 0);
    // The plan's time-out ends the wait, and the tick with it: pings at 21 and 45 s, none after.
    clock_->advance(kTimeoutMs);
    scheduler_.runOnce(0);
    EXPECT_EQ(runner().outcome(), JPlanRunner::eAborted);
    // The three pings by 10 s plus those at 21 and 45 s make five; the next, at 93 s, would lie
    // beyond the 60 s time-out.
    EXPECT_EQ(pingsSent(), 5u);
    // A further minute with no new ping shows that the abort also removed the tick.
    clock_->advance(60 * JUdpConnectorStage::kTickMs);
    scheduler_.runOnce(0);
    EXPECT_EQ(pingsSent(), 5u);
}

TEST_F(JUdpConnectorStageTest, APortNobodyServesFailsWithTheSystemsAnswer) {
    // The system answers the ping to the unserved port with ICMP, so the stage's read fails and it
    // reports 4002.
    start(closedUdpPort());
    ASSERT_TRUE(plan_->runUntilEnded(scheduler_));
    EXPECT_EQ(runner().outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(runner().failure().getCode(), 4002u);
    EXPECT_NE(std::string(runner().failure().getText()).find("Failed to read UDP pong reply"),
              std::string::npos)
        << runner().failure().getText();
}

}  // namespace
}  // namespace sockets::jinet
