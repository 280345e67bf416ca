#include "comm/http/HttpsServerAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/testing/FakeHttpRequest.h"
#include "comm/http/testing/FakeHttpsManagedHostFactory.h"
#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "comm/http/testing/RegisteredTestScheduler.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"

namespace comm::http {
namespace {

using sockets::jinet::testing::JFakeLinkMonitor;
using sockets::jscheduler::IScheduler;

class HttpsServerAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(scheduler.created().getCode(), QDError::eNoError);
        start(nullptr);
    }
    void TearDown() override {
        ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
    }

    // Replaces the agent by a started one that watches monitor (may be empty).
    void start(std::shared_ptr<JFakeLinkMonitor> monitor) {
        agent = std::make_shared<HttpsServerAgent>(nullptr, monitor, scheduler.id(), factory);
        ASSERT_EQ(agent->start().getCode(), QDError::eNoError);
    }

    FakeHttpRequestPtr enqueueExchange() {
        const auto request = std::make_shared<FakeHttpRequest>();
        EXPECT_EQ(agent->enqueueExchange(request).getCode(), QDError::eNoError);
        return request;
    }
    FakeHttpRequestPtr enqueueDownload() {
        const auto request = std::make_shared<FakeHttpRequest>();
        EXPECT_EQ(agent->enqueueDownload(request).getCode(), QDError::eNoError);
        return request;
    }

    // Runs body where the agent lives, once the tasks posted before have run.
    void onScheduler(const std::function<void()>& body) {
        ASSERT_TRUE(scheduler.run([&body](IScheduler*) { body(); }));
    }
    // Lets the scheduler run what was posted so far.
    void settle() {
        onScheduler([] {});
    }

    std::shared_ptr<FakeHttpsManagedHost> host(size_t index) { return factory->host(index); }
    IHttpRequestPtr requestOn(size_t index) { return host(index)->getRequest(); }

    RegisteredTestScheduler scheduler{"agents"};
    const FakeHttpsManagedHostFactoryPtr factory = std::make_shared<FakeHttpsManagedHostFactory>();
    HttpsServerAgentPtr agent;
};

TEST_F(HttpsServerAgentTest, ExchangesRunOnAnyIdleConnectionAndDownloadsOneAfterTheOther) {
    const FakeHttpRequestPtr firstDownload = enqueueDownload();
    settle();
    const FakeHttpRequestPtr secondDownload = enqueueDownload();
    settle();
    // The agent is each request's queue host; a second connection opens while the first is pending.
    EXPECT_EQ(firstDownload->queueHost(), agent.get());
    ASSERT_EQ(factory->hosts().size(), 2u);

    onScheduler([this] { host(0)->reportConnected(); });
    EXPECT_EQ(requestOn(0), firstDownload);
    onScheduler([this] { host(1)->reportConnected(); });
    // The second download waits beside the idle connection, which takes an exchange instead.
    EXPECT_EQ(requestOn(1), nullptr);
    const FakeHttpRequestPtr exchange = enqueueExchange();
    settle();
    EXPECT_EQ(requestOn(1), exchange);

    onScheduler([this] { host(0)->reportRequestDone(); });
    EXPECT_EQ(requestOn(0), secondDownload);
    EXPECT_EQ(factory->hosts().size(), 2u);
}

// A queued request that a connection on its way will take gets no second one, however often the queue is
// dispatched again before it connects: by the kickoff of a request cancelled meanwhile, by the report of
// another connection, or by the link's return. A second connection would sit unused and take whatever the
// server meant for the next request's, or fail into the reconnect back-off.
TEST_F(HttpsServerAgentTest, AQueuedRequestGetsOneConnectionHoweverOftenItIsDispatched) {
    struct Case {
        const char* again;
        std::function<void()> dispatch;
    };
    const Case cases[] = {
        // Queued and withdrawn before its kickoff runs, which finds the first request alone.
        {"a kickoff", [this] { onScheduler([this] { enqueueExchange()->cancel(); }); }},
        {"a connection idle", [this] { onScheduler([this] { agent->onHostIdle(); }); }},
        {"a connection lost", [this] { onScheduler([this] { agent->onHostLost(); }); }},
        {"a connect failed", [this] { onScheduler([this] { agent->onConnectAttemptFailed(); }); }},
        {"the link back", [this] { agent->linkConnectionEstablished(1); }},
    };
    for (const bool isExchange : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(isExchange ? "exchange, " : "download, ") + c.again);
            ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
            start(nullptr);
            const size_t first = factory->hosts().size();
            const FakeHttpRequestPtr request = isExchange ? enqueueExchange() : enqueueDownload();
            settle();
            ASSERT_EQ(factory->hosts().size(), first + 1);

            c.dispatch();
            settle();
            EXPECT_EQ(factory->hosts().size(), first + 1);
            onScheduler([this, first] { host(first)->reportConnected(); });
            EXPECT_EQ(requestOn(first), request);
            // A second exchange is worth a second connection; a second download waits for the first.
            isExchange ? enqueueExchange() : enqueueDownload();
            settle();
            EXPECT_EQ(factory->hosts().size(), first + (isExchange ? 2 : 1));
        }
    }
}

// A queued request opens a connection only where no idle one and none on its way will take it, also where
// the host manager closes an idle connection that heard anything since its last answer instead of handing
// it a request. Counted before the manager closed it, that connection stood for the one the request would
// take, and the manager, finding none idle, opened another beside the one already on its way.
TEST_F(HttpsServerAgentTest, QueuedRequestsOpenOneConnectionEachAlsoWhereAnIdleOneHeardAnything) {
    enum class Idle { kNone, kQuiet, kHeard };
    struct Case {
        const char* name;
        Idle idle;          // the idle connection at the dispatch, when there is one
        size_t busy;        // connections running an exchange
        size_t onTheirWay;  // connections being opened, for requests cancelled meanwhile
        size_t exchanges;   // then queued, before their kickoffs run
        size_t downloads;
        size_t opened;   // connections those open: at most two per server, pending or busy
        size_t running;  // of those, once every connection is up
    };
    const Case cases[] = {
        {"heard, alone, an exchange", Idle::kHeard, 0, 0, 1, 0, 1, 1},
        {"heard, alone, a download", Idle::kHeard, 0, 0, 0, 1, 1, 1},
        {"heard, one on its way, an exchange", Idle::kHeard, 0, 1, 1, 0, 0, 1},
        {"heard, one on its way, a download", Idle::kHeard, 0, 1, 0, 1, 0, 1},
        {"heard, one on its way, two exchanges", Idle::kHeard, 0, 1, 2, 0, 1, 2},
        {"heard, one on its way, an exchange and a download", Idle::kHeard, 0, 1, 1, 1, 1, 2},
        {"heard, one on its way, three exchanges: two connections at most", Idle::kHeard, 0, 1, 3, 0, 1, 2},
        {"heard, one busy, an exchange", Idle::kHeard, 1, 0, 1, 0, 1, 1},
        {"heard, one busy, two exchanges: two connections at most", Idle::kHeard, 1, 0, 2, 0, 1, 1},
        {"quiet, one on its way, an exchange", Idle::kQuiet, 0, 1, 1, 0, 0, 1},
        {"quiet, one on its way, two exchanges", Idle::kQuiet, 0, 1, 2, 0, 0, 2},
        {"quiet, one busy, two exchanges: two connections at most", Idle::kQuiet, 1, 0, 2, 0, 0, 1},
        {"none idle, two on their way, an exchange", Idle::kNone, 0, 2, 1, 0, 0, 1},
        {"none idle, one on its way and one busy, two exchanges", Idle::kNone, 1, 1, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
        start(nullptr);
        const size_t first = factory->hosts().size();
        const size_t idle = c.idle == Idle::kNone ? 0 : 1;
        const size_t made = c.busy + idle + c.onTheirWay;

        // One request each opens the connections; those meant to stay on their way lose theirs, and
        // the idle one finishes its request.
        std::vector<FakeHttpRequestPtr> openers;
        for (size_t index = 0; index < made; ++index) {
            openers.push_back(enqueueExchange());
            settle();
        }
        ASSERT_EQ(factory->hosts().size(), first + made);
        for (size_t index = c.busy + idle; index < made; ++index) {
            openers[index]->cancel();
        }
        onScheduler([&] {
            for (size_t index = 0; index < c.busy + idle; ++index) {
                host(first + index)->reportConnected();
            }
            if (idle != 0) {
                host(first + c.busy)->reportRequestDone();
            }
        });
        if (c.idle == Idle::kHeard) {
            host(first + c.busy)->hearWhileIdle();
        }

        std::vector<FakeHttpRequestPtr> queued;
        for (size_t index = 0; index < c.exchanges; ++index) {
            queued.push_back(enqueueExchange());
        }
        for (size_t index = 0; index < c.downloads; ++index) {
            queued.push_back(enqueueDownload());
        }
        settle();
        EXPECT_EQ(factory->hosts().size(), first + made + c.opened);

        onScheduler([&] {
            for (size_t index = first + c.busy + idle; index < factory->hosts().size(); ++index) {
                host(index)->reportConnected();
            }
        });
        size_t running = 0;
        for (size_t index = first; index < factory->hosts().size(); ++index) {
            running += static_cast<size_t>(std::count(queued.begin(), queued.end(), requestOn(index)));
        }
        EXPECT_EQ(running, c.running);
        if (c.idle == Idle::kHeard) {
            EXPECT_EQ(host(first + c.busy)->calls().back(), "close");
            EXPECT_EQ(requestOn(first + c.busy), nullptr);
        }
    }
}

TEST_F(HttpsServerAgentTest, AQueuedCancelLeavesWithoutATaskAndARunningOneIsAbortedOnItsConnection) {
    const FakeHttpRequestPtr running = enqueueExchange();
    settle();
    const FakeHttpRequestPtr queued = enqueueExchange();
    settle();
    ASSERT_EQ(factory->hosts().size(), 2u);

    queued->cancel();
    onScheduler([this] {
        host(0)->reportConnected();
        host(1)->reportConnected();
    });
    EXPECT_EQ(requestOn(0), running);
    EXPECT_EQ(requestOn(1), nullptr);
    EXPECT_EQ(queued->aborts(), 0);

    running->cancel();
    settle();
    EXPECT_EQ(running->aborts(), 1);
    EXPECT_EQ(host(0)->calls().back(), "abort");
}

TEST_F(HttpsServerAgentTest, WhileTheLinkIsDownRequestsWaitAndItsReturnDispatchesThem) {
    ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
    const auto monitor = std::make_shared<JFakeLinkMonitor>();
    start(monitor);

    const FakeHttpRequestPtr request = enqueueExchange();
    settle();
    EXPECT_TRUE(factory->hosts().empty());

    monitor->connected = true;
    monitor->notifyConnectionEstablished(1);
    settle();
    ASSERT_EQ(factory->hosts().size(), 1u);
    onScheduler([this] { host(0)->reportConnected(); });
    EXPECT_EQ(requestOn(0), request);
}

TEST_F(HttpsServerAgentTest, QueuesAreCheckedForRequestsThatWaitedTooLongOnceConnectionsAreSought) {
    NotifyCapturingScheduler notify;
    FakeHttpRequestPtr timedOut;
    FakeHttpRequestPtr cancelled;
    FakeHttpRequestPtr staying;
    onScheduler([&] {
        timedOut = enqueueExchange();
        cancelled = enqueueExchange();
        staying = enqueueExchange();
        // Before the first kickoff there is nothing to check against.
        agent->checkQueues(&notify);
    });
    EXPECT_EQ(timedOut->waitChecks(), 0);
    timedOut->leaveQueue(false);
    cancelled->leaveQueue(true);

    onScheduler([&] { agent->checkQueues(&notify); });
    EXPECT_EQ(timedOut->waitChecks(), 1);
    EXPECT_FALSE(timedOut->lastHostConnected());
    EXPECT_EQ(cancelled->waitChecks(), 1);
    EXPECT_EQ(staying->waitChecks(), 1);
    // Only the timed-out request hands its failure over.
    ASSERT_EQ(notify.notifyTasks.size(), 1u);
    EXPECT_EQ(std::string(notify.notifyTasks[0]->getName().c_str()), "HttpsExchangeFailure");

    onScheduler([this] { host(0)->reportConnected(); });
    EXPECT_EQ(requestOn(0), staying);
    const FakeHttpRequestPtr download = enqueueDownload();
    settle();
    onScheduler([&] { agent->checkQueues(&notify); });
    EXPECT_EQ(staying->waitChecks(), 1);
    EXPECT_EQ(download->waitChecks(), 1);
    EXPECT_TRUE(download->lastHostConnected());
}

TEST_F(HttpsServerAgentTest, LosingTheLastConnectionRestartsTheWaitOfEveryQueuedRequest) {
    const FakeHttpRequestPtr first = enqueueExchange();
    settle();
    onScheduler([this] { host(0)->reportConnected(); });
    const FakeHttpRequestPtr second = enqueueExchange();
    settle();
    const FakeHttpRequestPtr download = enqueueDownload();
    settle();
    // The busy connection stays, and one more is being opened for the queued requests.
    ASSERT_EQ(factory->hosts().size(), 2u);

    onScheduler([this] { host(0)->reportRequestAborted(); });
    EXPECT_EQ(second->touches(), 1);
    EXPECT_EQ(download->touches(), 1);
    ASSERT_EQ(factory->hosts().size(), 3u);

    onScheduler([this] {
        host(1)->reportConnected();
        host(2)->reportConnected();
    });
    EXPECT_EQ(requestOn(1), second);
    EXPECT_EQ(requestOn(2), download);
    const FakeHttpRequestPtr third = enqueueExchange();
    settle();
    // A busy connection is left: the wait goes on.
    onScheduler([this] { host(1)->reportClosing(); });
    EXPECT_EQ(third->touches(), 0);
    EXPECT_EQ(first->touches(), 0);
}

TEST_F(HttpsServerAgentTest, ShutdownAbortsTheQueuedRequestsClosesTheConnectionsAndRefusesLateOnes) {
    const FakeHttpRequestPtr running = enqueueExchange();
    settle();
    onScheduler([this] { host(0)->reportConnected(); });
    const FakeHttpRequestPtr queued = enqueueExchange();
    settle();
    const FakeHttpRequestPtr download = enqueueDownload();
    settle();

    ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
    EXPECT_EQ(running->aborts(), 0);
    EXPECT_EQ(queued->aborts(), 1);
    EXPECT_EQ(download->aborts(), 1);
    EXPECT_EQ(host(0)->calls().back(), "close");
    EXPECT_EQ(host(1)->calls().back(), "close");

    // Refused at once: the scheduler a kickoff would go to may be gone.
    for (const bool isExchange : {true, false}) {
        SCOPED_TRACE(isExchange ? "exchange" : "download");
        const auto late = std::make_shared<FakeHttpRequest>();
        const QDResult refused = isExchange ? agent->enqueueExchange(late) : agent->enqueueDownload(late);
        EXPECT_EQ(refused.getCode(), QDError::eBadState);
        EXPECT_THAT(refused.getText(), ::testing::HasSubstr("HTTP server agent shut down"));
        settle();
        EXPECT_EQ(late->aborts(), 0);
    }
    EXPECT_EQ(factory->hosts().size(), 2u);
}

// Closed queues, the first step of the session's shutdown, taken on another thread than the scheduler's,
// hand no queued request to a connection that the scheduler frees afterwards, and take none in; the
// shutdown that follows fails the requests they still hold.
TEST_F(HttpsServerAgentTest, ClosedQueuesHandNoQueuedRequestToAConnectionFreedAfterwards) {
    const FakeHttpRequestPtr first = enqueueExchange();
    settle();
    const FakeHttpRequestPtr second = enqueueExchange();
    settle();
    onScheduler([this] {
        host(0)->reportConnected();
        host(1)->reportConnected();
    });
    ASSERT_EQ(requestOn(0), first);
    ASSERT_EQ(requestOn(1), second);
    const FakeHttpRequestPtr queued = enqueueExchange();
    const FakeHttpRequestPtr download = enqueueDownload();
    settle();

    agent->closeQueues();
    onScheduler([this] {
        host(0)->reportRequestDone();
        host(1)->reportRequestDone();
    });
    for (size_t index : {0u, 1u}) {
        const std::vector<std::string> calls = host(index)->calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "assign"), 1) << index;
    }
    const auto late = std::make_shared<FakeHttpRequest>();
    EXPECT_EQ(agent->enqueueExchange(late).getCode(), QDError::eBadState);

    ASSERT_TRUE(scheduler.run([this](IScheduler* on) { agent->shutdown(on); }));
    EXPECT_EQ(queued->aborts(), 1);
    EXPECT_EQ(download->aborts(), 1);
    EXPECT_EQ(late->aborts(), 0);
    EXPECT_EQ(factory->hosts().size(), 2u);
}

}  // namespace
}  // namespace comm::http
