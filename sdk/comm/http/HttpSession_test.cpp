/*
 * Tests HttpSession's start on its own or a given scheduler, its shutdown, its idle timeout and
 * the reuse and retirement of server agents. The scheduler is real, and rig_.advance is given
 * durations in milliseconds so that idle runs can be placed exactly. Agents come from a
 * RecordingServerAgentFactory and count their starts, shutdowns and queue checks, which is how the
 * tests see when the session retires one. The last test also ends a session through
 * HttpSessionExternal handles, where the first handle dropped ends it.
 */
#include "comm/http/HttpSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/http/testing/RecordingServerAgentFactory.h"
#include "comm/http/testing/RecordingUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace comm::http {
namespace {

using ::testing::StartsWith;
namespace JSchedulerInterface = sockets::jscheduler::JSchedulerInterface;

// The default idle timeout in milliseconds: 300 seconds, as the idle-timeout test reads back,
// gives 300000.
constexpr uint32_t kDefaultIdleMs = HttpSession::kDefaultIdleTimeoutSeconds * 1000;

// A grant provider that is never asked for anything: the session only keeps it.
class IdleGrantProvider : public bandwidthapi::IGrantProvider {
public:
    // Every method returns eNotImplemented; these tests only pass the provider to the session and
    // never call it.
    QDResult requestGrant(const bandwidthapi::BandwidthGrantRequest& /*request*/, uint32_t& /*grantId*/,
                          const bandwidthapi::IGrantListenerPtr& /*listener*/) override {
        return QDError::eNotImplemented;
    }
    QDResult updateGrant(uint32_t /*grantId*/,
                         const bandwidthapi::BandwidthGrantRequest& /*request*/) override {
        return QDError::eNotImplemented;
    }
    QDResult releaseGrant(uint32_t /*grantId*/) override { return QDError::eNotImplemented; }
};

class HttpSessionTest : public ::testing::Test {
protected:
    // A failed start is reported by EXPECT but does not stop the test, and the session is returned
    // either way.
    HttpSessionPtr startSession() {
        auto session = std::make_shared<HttpSession>();
        EXPECT_EQ(session->start(0).getCode(), QDError::eNoError);
        return session;
    }

    // Acquires the agent of servers and answers it; null when that failed.
    std::shared_ptr<RecordingServerAgent> acquire(HttpSession& session,
                                                  const io::ffo::CFFOAddressSet& servers) {
        // Returns null when acquisition failed or when the agent is not a RecordingServerAgent.
        IHttpServerAgentPtr agent;
        EXPECT_EQ(session.acquireServerAgent(servers, factory_, agent).getCode(), QDError::eNoError);
        return std::dynamic_pointer_cast<RecordingServerAgent>(agent);
    }

    HttpSessionRig rig_;
    const std::shared_ptr<RecordingServerAgentFactory> factory_ =
        std::make_shared<RecordingServerAgentFactory>();
};

TEST_F(HttpSessionTest, SessionsStartedOneAfterTheOtherBothRunHttp1) {
    const HttpSessionPtr first = startSession();
    const HttpSessionPtr second = startSession();

    EXPECT_EQ(HttpSessionRig::schedulerThreadName(*first), "http1");
    EXPECT_EQ(HttpSessionRig::schedulerThreadName(*second), "http1");
    // Both own schedulers report the same thread name, http1, yet have distinct ids, so the name
    // is not unique per session.
    EXPECT_NE(HttpSessionTestPeer::schedulerId(*first), HttpSessionTestPeer::schedulerId(*second));
    first->shutdown();
    second->shutdown();
}

TEST_F(HttpSessionTest, IdleTimeoutIs300SecondsUntilSet) {
    const HttpSessionPtr session = startSession();
    uint32_t seconds = 0;

    ASSERT_EQ(session->getServerIdleTimeout(seconds).getCode(), QDError::eNoError);
    EXPECT_EQ(seconds, 300u);
    ASSERT_EQ(session->setServerIdleTimeout(12).getCode(), QDError::eNoError);
    ASSERT_EQ(session->getServerIdleTimeout(seconds).getCode(), QDError::eNoError);
    EXPECT_EQ(seconds, 12u);
    session->shutdown();
}

TEST_F(HttpSessionTest, AfterShutdownEveryOperationAnswers2035AndReleaseIsSilent) {
    const HttpSessionPtr session = startSession();
    const io::ffo::CFFOAddressSet servers = HttpSessionRig::serversOf("api.example.com", 443);
    const std::shared_ptr<RecordingServerAgent> agent = acquire(*session, servers);
    ASSERT_NE(agent, nullptr);

    // Right after shutdown, the release and the second shutdown below are accepted without failing
    // and without shutting the agent down again.
    session->shutdown();
    // The agents are shut down before shutdown returns.
    EXPECT_EQ(agent->shutdowns.load(), 1);
    session->releaseServerAgent(servers);
    session->shutdown();

    struct Case {
        const char* operation;
        std::function<QDResult()> call;
    };
    uint32_t seconds = 0;
    QDString cookies;
    IHttpServerAgentPtr acquired;
    // Every operation listed, including both parse calls and failure reporting, is refused at once
    // with eBadState and the same state-check text.
    const Case cases[] = {
        {"setServerIdleTimeout", [&] { return session->setServerIdleTimeout(10); }},
        {"getServerIdleTimeout", [&] { return session->getServerIdleTimeout(seconds); }},
        {"setBandwidthProvider",
         [&] { return session->setBandwidthProvider(std::make_shared<IdleGrantProvider>(), 1, 2, 3); }},
        {"getCookies",
         [&] { return session->getCookies(QDString("example.com"), QDString("/"), true, true, cookies); }},
        {"parseUriAsync",
         [&] {
             return session->parseUriAsync(QDString("https://example.com/"),
                                           std::make_shared<RecordingUriParseListener>());
         }},
        {"parseUri",
         [&] {
             bool parsed = false;
             QDString scheme;
             QDString hostPort;
             io::ffo::CFFOAddressSet parsedServers;
             QDString resource;
             return session->parseUri(QDString("https://example.com/"),
                                      std::make_shared<RecordingUriParseListener>(), parsed, scheme, hostPort,
                                      parsedServers, resource);
         }},
        {"reportUriFailureAsync",
         [&] {
             return session->reportUriFailureAsync(QDResult(QDError::eNotFound),
                                                   std::make_shared<RecordingUriParseListener>());
         }},
        {"acquireServerAgent", [&] { return session->acquireServerAgent(servers, factory_, acquired); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.operation);
        const QDResult result = entry.call();
        EXPECT_EQ(result.getCode(), QDError::eBadState);
        EXPECT_THAT(result.getText(), StartsWith("Parameter check \"!_isShutdown\" failed at "));
    }
    // The refused acquire leaves its output null, shuts down no agent again and makes no new
    // agent.
    EXPECT_EQ(acquired, nullptr);
    EXPECT_EQ(agent->shutdowns.load(), 1);
    EXPECT_EQ(factory_->made().size(), 1u);
}

TEST_F(HttpSessionTest, ShutdownDestroysAnOwnSchedulerAndLeavesAnExistingOneRunning) {
    const HttpSessionPtr own = startSession();
    const int32_t ownId = HttpSessionTestPeer::schedulerId(*own);
    int32_t existingId = 0;
    ASSERT_EQ(JSchedulerInterface::createScheduler(QDString("existing"), 20, existingId).getCode(),
              QDError::eNoError);
    const auto guest = std::make_shared<HttpSession>();
    // guest runs on the scheduler created above instead of making its own.
    ASSERT_EQ(guest->start(0, existingId).getCode(), QDError::eNoError);

    own->shutdown();
    guest->shutdown();

    // Shutdown destroys the session's own scheduler, while the existing one keeps running tasks;
    // both sessions drop their scheduler id to 0.
    EXPECT_EQ(JSchedulerInterface::postTask(ownId, sockets::jscheduler::JSignalTask::make(), false).getCode(),
              QDError::eNotFound);
    EXPECT_TRUE(sockets::jscheduler::runOnScheduler(existingId, [](sockets::jscheduler::IScheduler*) {}));
    EXPECT_EQ(HttpSessionTestPeer::schedulerId(*guest), 0);
    EXPECT_EQ(JSchedulerInterface::destroySchedulerSync(existingId).getCode(), QDError::eNoError);
}

TEST_F(HttpSessionTest, StartFailsWithoutTheRegistryOrOnAnUnknownScheduler) {
    const auto unknown = std::make_shared<HttpSession>();
    // The id 4711 was never created, so start fails with eNotFound and records no scheduler id.
    const QDResult onUnknown = unknown->start(0, 4711);
    EXPECT_EQ(onUnknown.getCode(), QDError::eNotFound);
    EXPECT_THAT(onUnknown.getText(), StartsWith("Invalid scheduler ID at "));
    EXPECT_EQ(HttpSessionTestPeer::schedulerId(*unknown), 0);

    // The registry is shut down only around this one start and restored before any check.
    JSchedulerInterface::shutdown();
    const auto withoutRegistry = std::make_shared<HttpSession>();
    const QDResult own = withoutRegistry->start(0);
    JSchedulerInterface::initialize();
    EXPECT_EQ(own.getCode(), QDError::eNotInitialized);
    EXPECT_THAT(own.getText(), StartsWith("Scheduler registry not initialized at "));
    // A session that never got a scheduler only refuses work at its end.
    withoutRegistry->shutdown();
}

TEST_F(HttpSessionTest, UnusedAgentRetiresAtTheFirstIdleRunAfterItsTimeout) {
    const HttpSessionPtr session = startSession();
    const io::ffo::CFFOAddressSet servers = HttpSessionRig::serversOf("api.example.com", 443);
    const std::shared_ptr<RecordingServerAgent> agent = acquire(*session, servers);
    // A second acquire of the same servers returns the same agent, which now has two users; it is
    // released twice below.
    ASSERT_EQ(acquire(*session, servers), agent);
    ASSERT_NE(agent, nullptr);
    session->releaseServerAgent(servers);
    session->releaseServerAgent(servers);

    // The idle task runs every 5 s from the start, which is also the release here.
    ASSERT_TRUE(rig_.advance(*session, kDefaultIdleMs - HttpSession::kIdlePeriodMs));
    EXPECT_GT(agent->queueChecks.load(), 0);
    EXPECT_EQ(agent->shutdowns.load(), 0);
    ASSERT_TRUE(rig_.advance(*session, HttpSession::kIdlePeriodMs - 1));
    EXPECT_EQ(agent->shutdowns.load(), 0);
    ASSERT_TRUE(rig_.advance(*session, 1));
    EXPECT_EQ(agent->shutdowns.load(), 1);

    // After retirement, the next acquire makes a fresh agent, so the factory's count is 2.
    // Shutdown ends the new agent and does not shut down the retired one again.
    const std::shared_ptr<RecordingServerAgent> next = acquire(*session, servers);
    EXPECT_NE(next, agent);
    EXPECT_EQ(factory_->made().size(), 2u);
    session->shutdown();
    EXPECT_EQ(agent->shutdowns.load(), 1);
    EXPECT_EQ(next->shutdowns.load(), 1);
}

// The shutdown closes the agents' queues on its caller's thread before its work reaches the scheduler
// thread: a scheduler still busy when the shutdown begins (reading an answer that frees a connection,
// say) hands no queued request to a connection meanwhile.
TEST_F(HttpSessionTest, ShutdownClosesTheAgentsQueuesBeforeItsWorkReachesTheScheduler) {
    const HttpSessionPtr session = startSession();
    const std::shared_ptr<RecordingServerAgent> agent =
        acquire(*session, HttpSessionRig::serversOf("api.example.com", 443));
    ASSERT_NE(agent, nullptr);
    const auto busy = std::make_shared<sockets::jscheduler::JTestSignal>();
    const auto goOn = std::make_shared<sockets::jscheduler::JTestSignal>();
    // This task blocks the scheduler thread until goOn is set, so the shutdown below cannot reach
    // the scheduler while the queues are checked.
    ASSERT_EQ(JSchedulerInterface::postTask(
                  HttpSessionTestPeer::schedulerId(*session),
                  sockets::jscheduler::JSignalTask::make([busy, goOn](sockets::jscheduler::IScheduler*) {
                      busy->set();
                      static_cast<void>(goOn->wait());
                  }),
                  false)
                  .getCode(),
              QDError::eNoError);
    ASSERT_TRUE(busy->wait());

    std::thread stopping([&session] { session->shutdown(); });
    // The queues must be closed while the scheduler is still blocked, and the agent must not yet
    // be shut down, because that part runs on the scheduler.
    const bool closedWhileBusy = agent->waitQueuesClosed();
    const int shutdownsWhileBusy = agent->shutdowns.load();
    // Unblocking the scheduler lets the shutdown's scheduler work run, so after the join the agent
    // has been shut down once.
    goOn->set();
    stopping.join();
    EXPECT_TRUE(closedWhileBusy);
    EXPECT_EQ(shutdownsWhileBusy, 0);
    EXPECT_EQ(agent->shutdowns.load(), 1);
}

TEST_F(HttpSessionTest, AgentUsedAgainBeforeItsExpiryStaysAndANewTimeoutCountsFromTheNextRelease) {
    const HttpSessionPtr session = startSession();
    const io::ffo::CFFOAddressSet servers = HttpSessionRig::serversOf("api.example.com", 443);
    const std::shared_ptr<RecordingServerAgent> agent = acquire(*session, servers);
    session->releaseServerAgent(servers);
    // The agent is released and then advanced to 295000 ms, one idle period short of its expiry.
    ASSERT_TRUE(rig_.advance(*session, kDefaultIdleMs - HttpSession::kIdlePeriodMs));

    ASSERT_EQ(acquire(*session, servers), agent);
    // While in use, the agent survives a whole default timeout.
    ASSERT_TRUE(rig_.advance(*session, kDefaultIdleMs));
    EXPECT_EQ(agent->shutdowns.load(), 0);
    // The new 10-second timeout counts from the release that follows it. After 9999 ms the agent
    // is still there, and within one more idle period, 14999 ms in all, it is retired.
    ASSERT_EQ(session->setServerIdleTimeout(10).getCode(), QDError::eNoError);
    session->releaseServerAgent(servers);
    ASSERT_TRUE(rig_.advance(*session, 10000 - 1));
    EXPECT_EQ(agent->shutdowns.load(), 0);
    ASSERT_TRUE(rig_.advance(*session, HttpSession::kIdlePeriodMs));
    EXPECT_EQ(agent->shutdowns.load(), 1);
    // The agent was reused throughout, so the factory made only one.
    EXPECT_EQ(factory_->made().size(), 1u);
    session->shutdown();
}

TEST_F(HttpSessionTest, AgentsGetTheSessionsSchedulerNetworkInstanceAndBandwidthFactory) {
    auto session = std::make_shared<HttpSession>();
    // The network instance 7 given to start reaches every agent the factory makes, along with the
    // session's scheduler id.
    ASSERT_EQ(session->start(7).getCode(), QDError::eNoError);
    acquire(*session, HttpSessionRig::serversOf("plain.example.com", 443));
    // The provider is set between the two acquisitions, so the first agent is made without a
    // bandwidth factory and the second with one.
    ASSERT_EQ(session->setBandwidthProvider(std::make_shared<IdleGrantProvider>(), 1, 2, 3).getCode(),
              QDError::eNoError);
    acquire(*session, HttpSessionRig::serversOf("throttled.example.com", 443));
    // A null provider is refused with eBadParameter.
    const QDResult noProvider = session->setBandwidthProvider(nullptr, 1, 2, 3);

    const std::vector<RecordingServerAgentFactory::Made> made = factory_->made();
    ASSERT_EQ(made.size(), 2u);
    for (const RecordingServerAgentFactory::Made& entry : made) {
        EXPECT_EQ(entry.networkInstance, 7u);
        EXPECT_EQ(entry.schedulerId, HttpSessionTestPeer::schedulerId(*session));
        EXPECT_EQ(entry.agent->starts.load(), 1);
    }
    EXPECT_EQ(made[0].bandwidth, nullptr);
    ASSERT_NE(made[1].bandwidth, nullptr);
    IHttpBandwidthStreamPtr stream;
    // The second agent's bandwidth factory hands out a stream that has not started yet.
    ASSERT_EQ(made[1].bandwidth->createStream(nullptr, stream).getCode(), QDError::eNoError);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isStarted());
    EXPECT_EQ(noProvider.getCode(), QDError::eBadParameter);
    session->shutdown();
}

TEST_F(HttpSessionTest, AgentThatCannotBeMadeOrStartedIsNotKept) {
    const HttpSessionPtr session = startSession();
    const io::ffo::CFFOAddressSet servers = HttpSessionRig::serversOf("api.example.com", 443);
    IHttpServerAgentPtr agent;

    // A create failure is returned with its own code, and a start failure likewise with its code.
    factory_->createResult = QDResult(QDError::eNotImplemented, "no provider");
    EXPECT_EQ(session->acquireServerAgent(servers, factory_, agent).getCode(), QDError::eNotImplemented);
    factory_->createResult = QDError::eNoError;
    factory_->startResult = QDResult(QDError::eNotReady, "not ready");
    EXPECT_EQ(session->acquireServerAgent(servers, factory_, agent).getCode(), QDError::eNotReady);
    EXPECT_EQ(agent, nullptr);
    factory_->startResult = QDError::eNoError;
    EXPECT_EQ(session->acquireServerAgent(servers, factory_, agent).getCode(), QDError::eNoError);
    EXPECT_NE(agent, nullptr);
    // The count of 2 is the agent that failed to start plus the one that succeeded. The failed
    // create recorded none, and the agent that failed to start was not kept for the third acquire.
    EXPECT_EQ(factory_->made().size(), 2u);
    session->shutdown();
}

TEST_F(HttpSessionTest, AsynchronousParseReportsOnTheNotifyWorker) {
    const HttpSessionPtr session = startSession();
    const auto listener = std::make_shared<RecordingUriParseListener>();

    ASSERT_EQ(session->parseUriAsync(QDString("https://api.example.com/v1"), listener).getCode(),
              QDError::eNoError);

    const std::vector<RecordingUriParseListener::Outcome> outcomes = listener->waitFor(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].parsed);
    EXPECT_EQ(outcomes[0].hostPort, "api.example.com");
    EXPECT_EQ(outcomes[0].resource, "/v1");
    // The listener is called on a thread other than the caller's.
    EXPECT_NE(outcomes[0].thread, std::this_thread::get_id());
    session->shutdown();
}

TEST_F(HttpSessionTest, FirstHandleReleasedEndsTheSessionAndTheOtherChangesNothing) {
    const HttpSessionPtr session = startSession();
    const std::shared_ptr<RecordingServerAgent> agent =
        acquire(*session, HttpSessionRig::serversOf("api.example.com", 443));
    // Two handles wrap the same session.
    auto first = std::make_shared<HttpSessionExternal>(session);
    auto second = std::make_shared<HttpSessionExternal>(session);
    uint32_t seconds = 0;
    ASSERT_EQ(second->getServerIdleTimeout(seconds).getCode(), QDError::eNoError);

    // Dropping the first handle ends the session at once, even though the second still exists.
    first.reset();
    EXPECT_EQ(agent->shutdowns.load(), 1);
    const QDResult afterEnd = second->getServerIdleTimeout(seconds);
    EXPECT_EQ(afterEnd.getCode(), QDError::eBadState);
    EXPECT_THAT(afterEnd.getText(), StartsWith("Parameter check \"!_isShutdown\" failed at "));
    // Later, shutdown through the second handle still returns eNoError, and dropping that handle
    // shuts nothing down again.
    EXPECT_EQ(second->shutdown().getCode(), QDError::eNoError);
    second.reset();
    EXPECT_EQ(agent->shutdowns.load(), 1);
}

}  // namespace
}  // namespace comm::http
