/*
 * Tests the manager with real HttpsServerAgent objects over fake hosts, made by a factory that
 * records each agent and key. The tests cover one agent per distinct address set, expiry exactly
 * at release time plus the idle timeout, a user who returns and keeps the agent, a new timeout
 * that affects only later releases, a factory failure that leaves nothing behind, and shutdownAll
 * aborting queued requests. purge and shutdownAll run through a registered test scheduler, which
 * hands them the IScheduler they need.
 */
#include "comm/http/HttpServerAgentManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/http/HttpsServerAgent.h"
#include "comm/http/testing/FakeHttpRequest.h"
#include "comm/http/testing/FakeHttpsManagedHostFactory.h"
#include "comm/http/testing/RegisteredTestScheduler.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using sockets::jscheduler::IScheduler;

constexpr uint32_t kIdleSeconds = 300;
// Must stay kIdleSeconds times 1000 (300 * 1000), the manager's own conversion, for the expiry
// boundaries below to fall exactly where the tests expect.
constexpr uint64_t kIdleMs = 300000;

// Makes real agents over fake hosts, without socket provider or link monitor, and keeps them.
class FakeHostAgentFactory : public IHttpServerAgentFactory {
public:
    QDResult createServerAgent(const io::ffo::CFFOAddressSet& servers, uint32_t networkInstance,
                               int32_t schedulerId, const IHttpBandwidthStreamFactoryPtr& /*bandwidth*/,
                               IHttpServerAgentPtr& agent) override {
        // Guards the lists that createServerAgent, made and key share.
        std::lock_guard<std::mutex> lock(mutex_);
        // A failing createResult returns before anything is recorded, so made() counts only agents
        // actually handed out.
        if (createResult._isQDResultError()) {
            return createResult;
        }
        // Every get in the fixture passes network instance 3, so this checks that the manager
        // passes it through unchanged.
        EXPECT_EQ(networkInstance, 3u);
        const auto made = std::make_shared<HttpsServerAgent>(nullptr, nullptr, schedulerId, hosts);
        agents_.push_back(made);
        keys_.push_back(servers);
        agent = made;
        return QDError::eNoError;
    }

    size_t made() {
        std::lock_guard<std::mutex> lock(mutex_);
        return agents_.size();
    }
    io::ffo::CFFOAddressSet key(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_.at(index);
    }

    const FakeHttpsManagedHostFactoryPtr hosts = std::make_shared<FakeHttpsManagedHostFactory>();
    QDResult createResult{QDError::eNoError};  // set while no agent is being made

private:
    std::mutex mutex_;
    std::vector<HttpsServerAgentPtr> agents_;
    std::vector<io::ffo::CFFOAddressSet> keys_;
};

// A set as the session builds one for a request target: a literal IPv4 address goes to ips,
// anything else to names.
io::ffo::CFFOAddressSet target(const char* ip, const char* name, int32_t port) {
    io::ffo::CFFOAddressSet servers;
    servers.add(QDString(ip), QDString(name), QDString(""));
    // The port goes into its own list, so the same name on 443 and on 8443 forms two different
    // sets.
    servers.ports.push_back(port);
    return servers;
}

class HttpServerAgentManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(scheduler.created().getCode(), QDError::eNoError); }
    void TearDown() override {
        // Shuts down whatever is left, so no agent outlives the fixture; on an already emptied
        // manager the loop does nothing.
        ASSERT_TRUE(scheduler.run([this](IScheduler* on) { manager.shutdownAll(on); }));
    }

    IHttpServerAgentPtr get(const io::ffo::CFFOAddressSet& servers) {
        IHttpServerAgentPtr agent;
        // Passes a null bandwidth factory, which the fake factory ignores.
        EXPECT_EQ(manager.getServerAgent(servers, factory, 3, scheduler.id(), nullptr, agent).getCode(),
                  QDError::eNoError);
        return agent;
    }
    // A request queued on the agent, waiting for the connection its kickoff opens.
    FakeHttpRequestPtr queueOn(const IHttpServerAgentPtr& agent) {
        const auto request = std::make_shared<FakeHttpRequest>();
        EXPECT_EQ(agent->enqueueExchange(request).getCode(), QDError::eNoError);
        EXPECT_TRUE(scheduler.run([](IScheduler*) {}));
        return request;
    }
    void purge(uint64_t nowMs) {
        ASSERT_TRUE(scheduler.run([this, nowMs](IScheduler* on) { manager.purge(nowMs, on); }));
    }

    RegisteredTestScheduler scheduler{"agentmanager"};
    const std::shared_ptr<FakeHostAgentFactory> factory = std::make_shared<FakeHostAgentFactory>();
    HttpServerAgentManager manager{kIdleSeconds};
};

TEST_F(HttpServerAgentManagerTest, EachServerGetsAnAgentOfItsOwnByTheSetsFullOrdering) {
    struct Row {
        const char* ip;
        const char* name;
        int32_t port;
        size_t agent;  // index of the agent it gets, in order of making
    };
    // Each row names the index of its agent in order of making, so a set that is new must take the
    // next unused index. Eight rows with two repeats give six sets.
    const Row rows[] = {
        {"", "example.com", 443, 0},
        {"", "example.com", 443, 0},
        {"", "example.com", 8443, 1},
        {"", "other.example", 443, 2},
        // Address literals have empty names: the addresses themselves tell them apart.
        {"127.0.0.1", "", 443, 3},
        {"127.0.0.2", "", 443, 4},
        {"127.0.0.1", "", 443, 3},
        {"127.0.0.1", "", 8443, 5},
    };
    std::vector<IHttpServerAgentPtr> agents;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.ip) + row.name + ":" + std::to_string(row.port));
        const IHttpServerAgentPtr agent = get(target(row.ip, row.name, row.port));
        // A row naming the next unused index is the first for its set: its agent is recorded, and
        // the key the factory stored must equal the same set made again.
        if (row.agent == agents.size()) {
            agents.push_back(agent);
            EXPECT_EQ(factory->key(row.agent), target(row.ip, row.name, row.port));
        }
        ASSERT_LT(row.agent, agents.size());
        EXPECT_EQ(agent, agents[row.agent]);
    }
    EXPECT_EQ(factory->made(), 6u);
}

TEST_F(HttpServerAgentManagerTest, AnAgentExpiresTheIdleTimeAfterItsLastUserLeftAndNotBefore) {
    const io::ffo::CFFOAddressSet servers = target("", "example.com", 443);
    const IHttpServerAgentPtr agent = get(servers);
    // A second user, so the first release below still leaves one.
    static_cast<void>(get(servers));
    const FakeHttpRequestPtr request = queueOn(agent);

    // One user is left: the agent only checks its queue, however late.
    manager.releaseServerAgent(servers, 1000);
    purge(1000 + 10 * kIdleMs);
    EXPECT_EQ(request->waitChecks(), 1);
    EXPECT_EQ(request->aborts(), 0);

    manager.releaseServerAgent(servers, 5000);
    // The last release at 5000 sets the expiry to 305000, so at 304999 the agent is only checked
    // again.
    purge(5000 + kIdleMs - 1);
    EXPECT_EQ(request->waitChecks(), 2);
    EXPECT_EQ(request->aborts(), 0);
    // At exactly 305000 the expiry is no longer later than now, so the agent is shut down: its
    // request is aborted instead of checked.
    purge(5000 + kIdleMs);
    EXPECT_EQ(request->waitChecks(), 2);
    EXPECT_EQ(request->aborts(), 1);
    EXPECT_EQ(factory->hosts->host(0)->calls().back(), "close");

    // Forgotten: the next request for the server gets a new agent.
    EXPECT_NE(get(servers), agent);
    // Two agents: the expired one and its replacement.
    EXPECT_EQ(factory->made(), 2u);
}

TEST_F(HttpServerAgentManagerTest, AUserWhoComesBackBeforeTheExpiryKeepsTheAgent) {
    const io::ffo::CFFOAddressSet servers = target("", "example.com", 443);
    const IHttpServerAgentPtr agent = get(servers);
    const FakeHttpRequestPtr request = queueOn(agent);
    manager.releaseServerAgent(servers, 1000);
    // Coming back raises useCount from 0 to 1, so the expiry stamped at 1000 is no longer read and
    // the purge at 301000 keeps the agent.
    EXPECT_EQ(get(servers), agent);
    purge(1000 + kIdleMs);
    EXPECT_EQ(request->aborts(), 0);

    // A release without a user changes nothing: the one user is still counted.
    manager.releaseServerAgent(servers, 2000);
    // The first release at 2000 took the count to 0; this one finds 0 and is dropped rather than
    // wrapping the count, and the unknown set is ignored. The get below makes the count 1 again.
    manager.releaseServerAgent(servers, 2000);
    manager.releaseServerAgent(target("", "unknown.example", 443), 2000);
    EXPECT_EQ(get(servers), agent);
    purge(2000 + kIdleMs);
    EXPECT_EQ(request->aborts(), 0);
    EXPECT_EQ(factory->made(), 1u);
}

TEST_F(HttpServerAgentManagerTest, ANewIdleTimeoutAppliesToLaterReleasesOnly) {
    const io::ffo::CFFOAddressSet waiting = target("", "waiting.example", 443);
    const io::ffo::CFFOAddressSet later = target("", "later.example", 443);
    const FakeHttpRequestPtr waitingRequest = queueOn(get(waiting));
    const FakeHttpRequestPtr laterRequest = queueOn(get(later));
    manager.releaseServerAgent(waiting, 0);
    // waiting keeps its expiry of 0 + 300000, while later gets 0 + 10000; the purge at 10000 ends
    // only later, and the purge at 300000 ends waiting.
    manager.setIdleTimeout(10);
    manager.releaseServerAgent(later, 0);

    purge(10000);
    EXPECT_EQ(waitingRequest->aborts(), 0);
    EXPECT_EQ(laterRequest->aborts(), 1);
    purge(kIdleMs);
    EXPECT_EQ(waitingRequest->aborts(), 1);
}

TEST_F(HttpServerAgentManagerTest, AFactoryFailurePassesUpAndKeepsNothing) {
    const io::ffo::CFFOAddressSet servers = target("", "example.com", 443);
    // The factory fails, so agent stays null and no entry is kept; once the failure is cleared,
    // the next get makes the first agent.
    factory->createResult = QDResult(QDError::eNotImplemented);
    IHttpServerAgentPtr agent;
    EXPECT_EQ(manager.getServerAgent(servers, factory, 3, scheduler.id(), nullptr, agent).getCode(),
              QDError::eNotImplemented);
    EXPECT_EQ(agent, nullptr);

    factory->createResult = QDResult(QDError::eNoError);
    EXPECT_NE(get(servers), nullptr);
    EXPECT_EQ(factory->made(), 1u);
}

TEST_F(HttpServerAgentManagerTest, ShutdownAllShutsEveryAgentDownAndForgetsThem) {
    const FakeHttpRequestPtr first = queueOn(get(target("", "first.example", 443)));
    const FakeHttpRequestPtr second = queueOn(get(target("127.0.0.1", "", 443)));
    // Every queued request is aborted, and a fresh get for a set that was known before makes a
    // third agent, which shows the map was emptied.
    ASSERT_TRUE(scheduler.run([this](IScheduler* on) { manager.shutdownAll(on); }));
    EXPECT_EQ(first->aborts(), 1);
    EXPECT_EQ(second->aborts(), 1);
    static_cast<void>(get(target("", "first.example", 443)));
    EXPECT_EQ(factory->made(), 3u);
}

}  // namespace
}  // namespace comm::http
