/*
 * Checks how HttpSession ends when its teardown is triggered from a notify task or from its own
 * scheduler thread, and how it keeps agents while several threads use them during idle purges.
 * startWithAgent starts a session, acquires one agent from the recording factory and wraps the
 * session in its only HttpSessionExternal handle. Each agent's shutdown counter then shows when
 * the session retired it. The scheduler id is read before teardown, so postTask answering
 * eNotFound afterwards shows that the session's own scheduler is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/http/testing/RecordingServerAgentFactory.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace comm::http {
namespace {

using sockets::jscheduler::IScheduler;
using sockets::jscheduler::JTestSignal;
namespace JSchedulerInterface = sockets::jscheduler::JSchedulerInterface;

// A notify task that runs a body and then sets a signal.
class SignallingNotifyTask : public QDTask {
public:
    // Because run sets the signal only after body has returned, a waiter knows that the body,
    // including any destructor it triggered, has finished.
    SignallingNotifyTask(std::function<void()> body, std::shared_ptr<JTestSignal> done)
        : QDTask("SignallingNotifyTask", 0), body_(std::move(body)), done_(std::move(done)) {}

    QDResult run(QDThread* /*thread*/) override {
        body_();
        done_->set();
        return QDError::eNoError;
    }

private:
    const std::function<void()> body_;
    const std::shared_ptr<JTestSignal> done_;
};

class HttpSessionConcurrency : public ::testing::Test {
protected:
    // A started session behind its only handle, with one agent in use.
    std::shared_ptr<HttpSessionExternal> startWithAgent(HttpSessionPtr& session,
                                                        std::shared_ptr<RecordingServerAgent>& agent) {
        // The helper returns a value, so it uses EXPECT rather than ASSERT; a failed acquire
        // leaves agent null through the cast.
        session = std::make_shared<HttpSession>();
        EXPECT_EQ(session->start(0).getCode(), QDError::eNoError);
        IHttpServerAgentPtr acquired;
        EXPECT_EQ(
            session->acquireServerAgent(HttpSessionRig::serversOf("api.example.com", 443), factory_, acquired)
                .getCode(),
            QDError::eNoError);
        agent = std::dynamic_pointer_cast<RecordingServerAgent>(acquired);
        // The caller keeps session as a plain HttpSessionPtr, which does not keep the session
        // running. It can still query the session once the returned handle is gone.
        return std::make_shared<HttpSessionExternal>(session);
    }

    HttpSessionRig rig_;
    const std::shared_ptr<RecordingServerAgentFactory> factory_ =
        std::make_shared<RecordingServerAgentFactory>();
};

TEST_F(HttpSessionConcurrency, LastHandleReleasedInANotifyTaskEndsTheSession) {
    HttpSessionPtr session;
    std::shared_ptr<RecordingServerAgent> agent;
    std::shared_ptr<HttpSessionExternal> handle = startWithAgent(session, agent);
    const int32_t schedulerId = HttpSessionTestPeer::schedulerId(*session);
    const auto released = std::make_shared<JTestSignal>();

    // The handle is moved into the task's lambda, so the notify worker holds the last reference
    // and the reset ends the session inside a notify task.
    ASSERT_TRUE(sockets::jscheduler::runOnScheduler(schedulerId, [&](IScheduler* scheduler) {
        scheduler->runNotifyTask(std::make_shared<SignallingNotifyTask>(
            [held = std::move(handle)]() mutable { held.reset(); }, released));
    }));

    // released is set after the reset has returned, so the agent shutdown and the eBadState answer
    // are already in place when it fires.
    ASSERT_TRUE(released->wait());
    EXPECT_EQ(agent->shutdowns.load(), 1);
    uint32_t seconds = 0;
    EXPECT_EQ(session->getServerIdleTimeout(seconds).getCode(), QDError::eBadState);
    // The scheduler ends on the notify worker once the releasing task has returned.
    EXPECT_TRUE(HttpSessionTestPeer::waitForSchedulerEnd(*session));
    EXPECT_EQ(
        JSchedulerInterface::postTask(schedulerId, sockets::jscheduler::JSignalTask::make(), false).getCode(),
        QDError::eNotFound);
}

TEST_F(HttpSessionConcurrency, ShutdownOrLastReleaseOnTheSchedulerThreadDoesTheWorkThere) {
    HttpSessionPtr shutSession;
    std::shared_ptr<RecordingServerAgent> shutAgent;
    const std::shared_ptr<HttpSessionExternal> shutHandle = startWithAgent(shutSession, shutAgent);
    HttpSessionPtr releasedSession;
    std::shared_ptr<RecordingServerAgent> releasedAgent;
    std::shared_ptr<HttpSessionExternal> releasedHandle = startWithAgent(releasedSession, releasedAgent);
    const int32_t shutId = HttpSessionTestPeer::schedulerId(*shutSession);
    const int32_t releasedId = HttpSessionTestPeer::schedulerId(*releasedSession);

    // Shutdown called on the session's own scheduler thread does its agent work inline: the
    // counter is already 1 within the same callback.
    ASSERT_TRUE(sockets::jscheduler::runOnScheduler(shutId, [&](IScheduler*) {
        EXPECT_EQ(shutHandle->shutdown().getCode(), QDError::eNoError);
        EXPECT_EQ(shutAgent->shutdowns.load(), 1);
    }));
    // Releasing the last handle on the scheduler thread behaves the same way, with the agent shut
    // down before the reset returns.
    ASSERT_TRUE(sockets::jscheduler::runOnScheduler(releasedId, [&](IScheduler*) {
        releasedHandle.reset();
        EXPECT_EQ(releasedAgent->shutdowns.load(), 1);
    }));

    // Each scheduler ends only after the callback that ended its session has returned; afterwards
    // its id is unknown to postTask and the session reports id 0.
    EXPECT_TRUE(HttpSessionTestPeer::waitForSchedulerEnd(*shutSession));
    EXPECT_TRUE(HttpSessionTestPeer::waitForSchedulerEnd(*releasedSession));
    for (const int32_t id : {shutId, releasedId}) {
        EXPECT_EQ(
            JSchedulerInterface::postTask(id, sockets::jscheduler::JSignalTask::make(), false).getCode(),
            QDError::eNotFound);
    }
    EXPECT_EQ(HttpSessionTestPeer::schedulerId(*shutSession), 0);
    EXPECT_EQ(HttpSessionTestPeer::schedulerId(*releasedSession), 0);
}

TEST_F(HttpSessionConcurrency, AgentsAcquiredAndReleasedOnFourThreadsDuringPurgesAreNeverRetiredInUse) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kPurges = 40;
    auto session = std::make_shared<HttpSession>();
    ASSERT_EQ(session->start(0).getCode(), QDError::eNoError);
    // Every release of the last user lets the next purge retire the agent.
    ASSERT_EQ(session->setServerIdleTimeout(0).getCode(), QDError::eNoError);
    const io::ffo::CFFOAddressSet servers[] = {HttpSessionRig::serversOf("a.example.com", 443),
                                               HttpSessionRig::serversOf("b.example.com", 443),
                                               HttpSessionRig::serversOf("a.example.com", 8443)};
    std::atomic<int> retiredInUse{0};
    std::atomic<int> failures{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // (t + round) % 3 spreads the threads over the three targets, so several threads
                // use the same target at once. For example, thread 1 in round 2 uses servers[0].
                const io::ffo::CFFOAddressSet& target = servers[(t + round) % 3];
                IHttpServerAgentPtr agent;
                if (session->acquireServerAgent(target, factory_, agent).getCode() != QDError::eNoError) {
                    ++failures;
                    continue;
                }
                // An agent handed out after a purge had already shut it down counts as retired in
                // use; the test requires none.
                if (std::static_pointer_cast<RecordingServerAgent>(agent)->shutdowns.load() != 0) {
                    ++retiredInUse;
                }
                session->releaseServerAgent(target);
            }
        });
    }
    // While the workers run, the main thread advances the session by one idle period 40 times.
    for (int purge = 0; purge < kPurges; ++purge) {
        ASSERT_TRUE(rig_.advance(*session, HttpSession::kIdlePeriodMs));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // After shutdown, every agent the factory made, including any a purge retired earlier, must
    // have been shut down exactly once.
    session->shutdown();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(retiredInUse.load(), 0);
    for (const RecordingServerAgentFactory::Made& made : factory_->made()) {
        EXPECT_EQ(made.agent->shutdowns.load(), 1);
    }
}

}  // namespace
}  // namespace comm::http
