#include "sockets/jinet/connect/JHttpCifoCoordinator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/testing/JRecordingHttpCifoListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/JInetProtocolHttp.h"
#include "sockets/jinet/utility/testing/JPermitHolder.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet {
namespace {

using testing::JRecordingHttpCifoListener;

class JHttpCifoCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(JHttpCifoCoordinator::create(coordinator).getCode(), 2000u);
        coordinator->setConfig(&config);
        coordinator->setSpecCompiler(&http);
        coordinator->setSpec(spec);
        coordinator->setListener(&recorder);
        coordinator->setLogPrefix("http cifo");
        jhttp::JHttpRequestParams request;
        request.method = "GET";
        request.uri = "/status";
        coordinator->setRequest(request);
    }
    void TearDown() override { coordinator->cancel(); }

    // A target with a host name and its literal IPv4 address (network order).
    JAddressPtr address(const char* host, jscheduler::IPV4 ipv4) {
        return std::make_shared<JAddress>(config.getAddressResolver(), QDString(host), ipv4,
                                          jscheduler::IPV6{});
    }

    // Runs on the scheduler until the recorder holds events reports and the exchange has ended, or
    // a generous bound has passed.
    void runUntilEnded(size_t events = 1) {
        runUntil(scheduler, [&] { return recorder.ended() && recorder.events.size() >= events; });
    }
    // Runs passes on on until done answers true, or a generous bound has passed.
    template <class Done>
    static void runUntil(jscheduler::JScheduler& on, const Done& done) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < bound) {
            on.runOnce(20);
        }
    }

    // First: the others withdraw from them as they go.
    jscheduler::JScheduler scheduler;
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler fakeTimeScheduler{clock};
    JInetConfig config;
    JInetProtocolHttp http;
    const JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    JRecordingHttpCifoListener recorder;
    std::shared_ptr<JHttpCifoCoordinator> coordinator;
};

TEST_F(JHttpCifoCoordinatorTest, DirectPathSendsTheRequestOnceOnTheAddressThatConnected) {
    // Nothing listens on 127.0.0.2 at the peer's port: the first address is refused, the second
    // (started on the fourth tick) carries the exchange.
    peers::ScriptedHttpPeer peer(
        {peers::respondWith("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, true)}, 0x7F000003, 0);
    ASSERT_NE(peer.port(), 0);
    spec->type = eConnectionDirect;
    spec->protocol = eProtocolHttp;
    spec->port = peer.port();
    coordinator->setAddresses({address("a.test", 0x0200007Fu), address("b.test", 0x0300007Fu)}, 0);
    coordinator->start(&scheduler, 15000);
    runUntilEnded();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"head 200", "completed"}));
    EXPECT_EQ(recorder.body, "ok");
    ASSERT_TRUE(peer.waitDone());
    const std::vector<std::string> heads = peer.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].rfind("GET /status HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("\r\nHost: b.test\r\n"), std::string::npos) << heads[0];
    EXPECT_TRUE(peer.requestHeads(1).empty());
}

// On the fake clock, which real input does not move: the head comes in the last millisecond of
// the time-out, and the body's end after the deadline.
TEST_F(JHttpCifoCoordinatorTest, AHeadJustBeforeTheDeadlineStopsTheTimeOut) {
    peers::ScriptedHttpPeer peer({{peers::PeerAction::awaitRequest(),
                                   peers::PeerAction::send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nok"),
                                   peers::PeerAction::pause(std::chrono::milliseconds(50)),
                                   peers::PeerAction::send("go"), peers::PeerAction::close()}});
    ASSERT_NE(peer.port(), 0);
    spec->type = eConnectionDirect;
    spec->port = peer.port();
    coordinator->setAddresses({address("", htonl(peer.address()))}, 0);
    coordinator->start(&fakeTimeScheduler, 3000);
    clock->advance(2999);
    runUntil(fakeTimeScheduler, [&] { return !recorder.events.empty(); });
    EXPECT_EQ(recorder.events, std::vector<std::string>{"head 200"});

    clock->advance(1001);
    runUntil(fakeTimeScheduler, [&] { return recorder.ended(); });
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"head 200", "completed"}));
    EXPECT_EQ(recorder.body, "okgo");
}

// A connection whose socket became ready in the pass in which the deadline passed is reported in
// that pass's readiness phase, before its timed phase runs the time-out task.
TEST_F(JHttpCifoCoordinatorTest, AConnectionReportedOnceTheDeadlineHasPassedTimesOutOnce) {
    testing::JScriptedConnectCompiler hanging(clock);
    coordinator->setSpecCompiler(&hanging);
    spec->type = eConnectionDirect;
    coordinator->setAddresses({address("a.test", 0x0200007Fu)}, 0);
    coordinator->start(&fakeTimeScheduler, 3000);
    clock->advance(3000);
    coordinator->handleConnectionEstablished(nullptr, 0);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"timed out"});
    jscheduler::runFakeMilliseconds(*clock, fakeTimeScheduler, 5000);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"timed out"});
}

// The coordinator arms its time-out 0.6 ms into a millisecond; the exchange, started when a permit
// comes back 0.5 ms later, arms the 2999 ms left: its task is due at 3000.1 ms, half a millisecond
// before the coordinator's own.
TEST_F(JHttpCifoCoordinatorTest, AnExchangeEndedByItsOwnTimeOutTimesOutOnce) {
    peers::ScriptedHttpPeer peer(
        {{peers::PeerAction::awaitRequest(), peers::PeerAction::pause(std::chrono::seconds(30))}});
    ASSERT_NE(peer.port(), 0);
    spec->type = eConnectionDirect;
    spec->port = peer.port();
    coordinator->setAddresses({address("", htonl(peer.address())), address("", 0x0200007Fu)}, 0);
    auto holder = std::make_unique<testing::JPermitHolder>(config.getConnectSemaphore(), &fakeTimeScheduler);
    testing::JPermitHolder otherHolder(config.getConnectSemaphore(), &fakeTimeScheduler);
    clock->advanceMicroseconds(600);
    coordinator->start(&fakeTimeScheduler, 3000);
    clock->advanceMicroseconds(500);
    holder.reset();
    runUntil(fakeTimeScheduler, [&] { return !peer.requestHeads(0).empty(); });
    ASSERT_EQ(peer.requestHeads(0).size(), 1u);
    jscheduler::runFakeMilliseconds(*clock, fakeTimeScheduler, 3001);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"timed out"});
}

TEST_F(JHttpCifoCoordinatorTest, AFailureOfOneAddressIsReportedWithItsIndexAndTheRunGoesOn) {
    // Nothing listens on 127.0.0.2 at the port of a peer on 127.0.0.3.
    peers::ScriptedHttpPeer peer({}, 0x7F000003, 0);
    ASSERT_NE(peer.port(), 0);
    spec->type = eConnectionDirect;
    spec->port = peer.port();
    coordinator->setAddresses({address("a.test", 0x0200007Fu)}, 4);
    coordinator->start(&scheduler, 15000);
    coordinator->handleConnectionFailed(QDNetworkError::eAuthError, 1);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed 4005 1"});
    // Still running: the connect coordinator goes on to its own end.
    runUntilEnded(2);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed 4005 1", "failed 4002 -1"}));
    EXPECT_EQ(std::string(recorder.failure.getText()).rfind("Connection failed at ", 0), 0u)
        << recorder.failure.getText();
}

}  // namespace
}  // namespace sockets::jinet
