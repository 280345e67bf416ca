/*
 * Drives plans through JPlanRunner, against either a real JSocketConnectManager connecting to a
 * loopback listener or a scripted manager that records its calls and reports a socket on demand.
 * FakeProtocolStage plays a later protocol stage: it takes a read watch, then ends as its case
 * says or keeps waiting. The tests check that a plan connects once, that later stages run inside
 * their start on the same socket, and that the socket's flags are the union of the path bits. They
 * also check that no watch outlives a stage, when a cancel reaches the manager, that reruns close
 * the earlier socket, and that the reconnector reaches the same peer.
 */
#include "sockets/jinet/connect/JConnectorStageBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JDirectReconnectorStage.h"
#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using jscheduler::JLoopback;
using jscheduler::JSocket;
using jscheduler::JSocketPtr;
using testing::JPlanRunner;

// A protocol stage as the later stages of a plan are: it watches the plan's socket for reading,
// then ends its step as told, or keeps waiting.
class FakeProtocolStage : public JConnectorStageBase, public ISocketEvent {
public:
    // Each ending maps to one notify call in startStage; eWait makes none, so the stage stays
    // running with its watch held.
    enum Ending { eComplete, eFail, eGiveUp, eWait };

    // The failure code the eFail ending reports; the "failed" case expects it back from the
    // runner.
    static constexpr QDResultCode kFailure = 2025;

    FakeProtocolStage(uint32_t pathBit, Ending ending) : JConnectorStageBase(pathBit), ending_(ending) {}

    void start(jscheduler::IScheduler* scheduler) override {
        // inStart_ brackets the base start, so startStage can record whether the manager answered
        // inside start.
        inStart_ = true;
        JConnectorStageBase::start(scheduler);
        inStart_ = false;
    }
    // The events themselves do not matter; the stage only needs a registered watch that the tests
    // can look for.
    void handleSocketEvent(const JSocketPtr& /*socket*/, uint32_t /*events*/) override {}

    int runs = 0;                 // startStage calls
    bool ranInsideStart = false;  // the last startStage ran inside start
    JSocketPtr socket;            // the socket the last startStage saw

protected:
    void startStage() override {
        ++runs;
        ranInsideStart = inStart_;
        socket = getSocket();
        // Every run takes a read watch before it ends, so the outcome tests can check that the
        // notify overrides withdraw it.
        EXPECT_EQ(watchSocket(ISocketEvent::eRead, this).getCode(), 2000u);
        switch (ending_) {
            case eComplete:
                notifyCompleted();
                break;
            case eFail:
                notifyFailed(QDResult(kFailure, "protocol refused"));
                break;
            case eGiveUp:
                notifyCancelled();
                break;
            case eWait:
                break;
        }
    }

private:
    const Ending ending_;
    bool inStart_ = false;
};

// A connect manager that notes the calls it gets and reports a socket only when the test says so.
class ScriptedConnectManager : public jscheduler::ISocketConnectManager {
public:
    void setTarget(const jscheduler::IAddressSourcePtr& /*source*/, uint16_t port) override {
        calls.push_back("setTarget " + std::to_string(port));
    }
    // Bits are ORed in, so the tests see which path bits the stages added.
    void addSocketFlags(uint32_t bits) override { flags |= bits; }
    void connect(jscheduler::IScheduler* /*scheduler*/,
                 const std::weak_ptr<jscheduler::ISocketConnectManagerListener>& listener) override {
        calls.push_back("connect");
        // Kept weak, as the real stage expects; abort drops it, so a report after an abort reaches
        // nobody.
        listener_ = listener;
    }
    void closeSocket() override { calls.push_back("closeSocket"); }
    void abort() override {
        calls.push_back("abort");
        listener_.reset();
    }

    void report(const JSocketPtr& socket) {
        // Reports synchronously: handleSocketConnected, and so startStage, runs inside this call.
        if (const auto listener = listener_.lock()) {
            listener->handleSocketConnected(socket);
        }
    }

    std::vector<std::string> calls;
    uint32_t flags = 0;

private:
    std::weak_ptr<jscheduler::ISocketConnectManagerListener> listener_;
};

class JConnectorStageBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh real manager; the tests that want the scripted one build their
        // own.
        ASSERT_EQ(jscheduler::JSocketConnectManager::create(manager_).getCode(), 2000u);
        connectManager().setSocketCreator(std::make_shared<JTcpSocketCreator>(false));
    }

    jscheduler::JSocketConnectManager& connectManager() {
        // The concrete type gives access to getSocket and getSocketFlags, which the tests read
        // after a plan ends.
        return static_cast<jscheduler::JSocketConnectManager&>(*manager_);
    }

    // A direct stage to the listener, on the plan's manager.
    std::shared_ptr<JDirectConnectorStage> directStage(uint16_t port) {
        // All three address switches are off: no host-name preference, no IPv6, fallback allowed.
        auto stage = std::make_shared<JDirectConnectorStage>(false, false, false);
        stage->setTarget(std::make_shared<JAddress>(resolver_, QDString(""), jscheduler::kLoopbackAddress,
                                                    jscheduler::IPV6{}),
                         port);
        // Adds the direct stage's path bit, 0x1, to the plan's manager.
        stage->setConnectManager(manager_);
        return stage;
    }
    std::shared_ptr<FakeProtocolStage> protocolStage(uint32_t pathBit, FakeProtocolStage::Ending ending) {
        auto stage = std::make_shared<FakeProtocolStage>(pathBit, ending);
        stage->setConnectManager(manager_);
        return stage;
    }

    uint16_t listenerPort() const { return JLoopback::addressOf(*listener_).getPort(); }
    // Whether a connection waits to be accepted, taking it when one does.
    bool acceptOne() const {
        JSocket accepted;
        listener_->setOption(JSocket::eIoTimeout, -1);
        return listener_->accept(accepted).getCode() == 2000u;
    }

    testing::JWatchingScheduler scheduler_;
    const std::shared_ptr<JAddressResolver> resolver_ = std::make_shared<JAddressResolver>();
    const JSocketPtr listener_ = JLoopback::listen();
    std::shared_ptr<jscheduler::ISocketConnectManager> manager_;
};

TEST_F(JConnectorStageBaseTest, APlanConnectsOnceAndEachLaterStageRunsInsideItsStartOnThatSocket) {
    const auto runner = JPlanRunner::make();
    // With the direct stage's 0x1, these bits give 0x1 | 0x8 | 0x10000 = 0x10009, the value
    // checked below.
    const auto imitation = protocolStage(0x8, FakeProtocolStage::eComplete);
    const auto ping = protocolStage(0x10000, FakeProtocolStage::eComplete);
    runner->add(directStage(listenerPort()));
    runner->add(imitation);
    runner->add(ping);
    runner->start(scheduler_);
    // Pumps the scheduler until the plan ends; false means it did not end within the runner's
    // patience.
    ASSERT_TRUE(runner->runUntilEnded(scheduler_));
    ASSERT_EQ(runner->outcome(), JPlanRunner::eCompleted) << runner->failure().getText();

    const JSocketPtr socket = connectManager().getSocket();
    ASSERT_NE(socket, nullptr);
    // Both later stages must have run once, inside their own start, on the manager's socket.
    for (const auto& stage : {imitation, ping}) {
        EXPECT_EQ(stage->runs, 1);
        EXPECT_TRUE(stage->ranInsideStart);
        EXPECT_EQ(stage->socket, socket);
    }
    // The socket carries the union of the plan's path bits.
    EXPECT_EQ(socket->getFlags(), 0x10009u);
    EXPECT_EQ(connectManager().getSocketFlags(), 0x10009u);
    // Exactly one connection reached the listener, so the later stages reused the socket and did
    // not connect again.
    EXPECT_TRUE(acceptOne());
    EXPECT_FALSE(acceptOne());
}

TEST_F(JConnectorStageBaseTest, NoReadinessWatchIsLeftAfterAnyOutcome) {
    // A port nobody listens on: the connect is refused.
    const jscheduler::JRefusingPort refusing;
    const struct {
        const char* name;
        FakeProtocolStage::Ending ending;
        bool refused;
        JPlanRunner::Outcome outcome;
        QDResultCode code;
    } cases[] = {
        {"completed", FakeProtocolStage::eComplete, false, JPlanRunner::eCompleted, 0},
        {"failed", FakeProtocolStage::eFail, false, JPlanRunner::eFailed, FakeProtocolStage::kFailure},
        {"gave up", FakeProtocolStage::eGiveUp, false, JPlanRunner::eAborted, 0},
        {"connect refused", FakeProtocolStage::eComplete, true, JPlanRunner::eFailed, 4002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runner = JPlanRunner::make();
        const auto stage = protocolStage(0x100, c.ending);
        runner->add(directStage(c.refused ? refusing.port : listenerPort()));
        runner->add(stage);
        runner->start(scheduler_);
        ASSERT_TRUE(runner->runUntilEnded(scheduler_));
        EXPECT_EQ(runner->outcome(), c.outcome);
        EXPECT_EQ(runner->failure().getCode(), c.code) << runner->failure().getText();
        EXPECT_EQ(stage->runs, c.refused ? 0 : 1);
        // The scheduler must hold no watch once the plan ends, whichever notify ended it.
        EXPECT_TRUE(scheduler_.watches().empty());
        // Takes the case's connection, if there was one, so the next case's check of the listener
        // starts clean.
        static_cast<void>(acceptOne());
    }
}

TEST_F(JConnectorStageBaseTest, ACancelReachesTheManagerOnlyBeforeTheSocketCame) {
    // One scripted manager serves both cases. Its calls are cleared for each case, while its flags
    // keep accumulating the same 0x100.
    const auto scripted = std::make_shared<ScriptedConnectManager>();
    const auto pair = JLoopback::connect();
    const struct {
        const char* name;
        bool socketCame;
        std::vector<std::string> calls;
    } cases[] = {
        {"before", false, {"connect", "abort"}},
        {"after", true, {"connect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted->calls.clear();
        // The fake is the only stage, so its own start is the plan's first connect, and eWait
        // keeps it running until the cancel.
        const auto stage = std::make_shared<FakeProtocolStage>(0x100, FakeProtocolStage::eWait);
        stage->setConnectManager(scripted);
        const auto runner = JPlanRunner::make();
        runner->add(stage);
        runner->start(scheduler_);
        if (c.socketCame) {
            // The report runs startStage at once, so after it socket_ is set and the stage's
            // cancel leaves the manager alone.
            scripted->report(pair.client);
            ASSERT_EQ(stage->runs, 1);
        }
        // The stage's cancel does not tell the host; the runner's outcome shows the director ended
        // the plan as cancelled.
        runner->director().cancel();
        EXPECT_EQ(runner->outcome(), JPlanRunner::eCancelled);
        EXPECT_EQ(scripted->calls, c.calls);
        EXPECT_EQ(scripted->flags, 0x100u);
    }
    // The socket stays open for whatever follows the plan.
    EXPECT_GE(pair.client->getDescriptor(), 0);
}

TEST_F(JConnectorStageBaseTest, ACancelAfterTheSocketCameLeavesTheRealManagerAndItsSocket) {
    auto runner = JPlanRunner::make();
    auto stage = protocolStage(0x100, FakeProtocolStage::eWait);
    runner->add(directStage(listenerPort()));
    runner->add(stage);
    runner->start(scheduler_);
    // Pumps the scheduler until the direct stage's connect completes and the fake has run, bounded
    // by the runner's patience.
    for (int pass = 0; pass < JPlanRunner::kPatiencePasses && stage->runs == 0; ++pass) {
        scheduler_.runOnce(JPlanRunner::kPassMs);
    }
    ASSERT_EQ(stage->runs, 1);
    runner->director().cancel();
    EXPECT_EQ(runner->outcome(), JPlanRunner::eCancelled);
    EXPECT_EQ(connectManager().getSocket(), stage->socket);
    EXPECT_GE(stage->socket->getDescriptor(), 0);
    // The stage's own watch outlives the cancel, but not the stage.
    EXPECT_EQ(scheduler_.watches().size(), 1u);
    // Both references must go for the stage to be destroyed; its destructor then withdraws the
    // watch it still holds.
    runner.reset();
    stage.reset();
    EXPECT_TRUE(scheduler_.watches().empty());
}

TEST_F(JConnectorStageBaseTest, EveryRunOfADirectStageClosesTheSocketOfTheRunBefore) {
    const auto scripted = std::make_shared<ScriptedConnectManager>();
    const auto pair = JLoopback::connect();
    const auto stage = std::make_shared<JDirectConnectorStage>(false, false, false);
    stage->setTarget(
        std::make_shared<JAddress>(resolver_, QDString(""), jscheduler::kLoopbackAddress, jscheduler::IPV6{}),
        443);
    stage->setConnectManager(scripted);
    // setConnectManager alone has already added the direct stage's bit.
    EXPECT_EQ(scripted->flags, 0x1u);
    const auto runner = JPlanRunner::make();
    runner->add(stage);

    runner->start(scheduler_);
    // The report completes the first run at once, because the direct stage's startStage only
    // completes.
    scripted->report(pair.client);
    EXPECT_EQ(runner->outcome(), JPlanRunner::eCompleted);
    // A second run that is cancelled before its socket came stops the manager's connect, although
    // the stage held the first run's socket.
    runner->start(scheduler_);
    runner->director().cancel();
    EXPECT_EQ(runner->outcome(), JPlanRunner::eCancelled);
    EXPECT_EQ(scripted->calls,
              (std::vector<std::string>{"closeSocket", "setTarget 443", "connect", "closeSocket",
                                        "setTarget 443", "connect", "abort"}));
}

TEST_F(JConnectorStageBaseTest, ADirectStageRunTwiceClosesItsFirstSocket) {
    const auto runner = JPlanRunner::make();
    runner->add(directStage(listenerPort()));
    runner->start(scheduler_);
    ASSERT_TRUE(runner->runUntilEnded(scheduler_));
    ASSERT_EQ(runner->outcome(), JPlanRunner::eCompleted) << runner->failure().getText();
    const JSocketPtr first = connectManager().getSocket();
    ASSERT_NE(first, nullptr);

    // The second run's closeSocket must close the first socket, whose descriptor then reads -1.
    runner->start(scheduler_);
    ASSERT_TRUE(runner->runUntilEnded(scheduler_));
    ASSERT_EQ(runner->outcome(), JPlanRunner::eCompleted) << runner->failure().getText();
    const JSocketPtr second = connectManager().getSocket();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getDescriptor(), -1);
    EXPECT_GE(second->getDescriptor(), 0);
    // Each run made its own connection to the listener.
    EXPECT_TRUE(acceptOne());
    EXPECT_TRUE(acceptOne());
}

TEST_F(JConnectorStageBaseTest, TheReconnectorReachesTheSameAddressAndPortAgain) {
    const auto first = JPlanRunner::make();
    first->add(directStage(listenerPort()));
    first->start(scheduler_);
    ASSERT_TRUE(first->runUntilEnded(scheduler_));
    ASSERT_EQ(first->outcome(), JPlanRunner::eCompleted) << first->failure().getText();
    const JSocketPtr firstSocket = connectManager().getSocket();
    // The peer is read as a string before the reconnect closes this socket.
    const std::string firstPeer = firstSocket->getPeerAddress().toString().c_str();
    ASSERT_TRUE(acceptOne());

    const auto again = JPlanRunner::make();
    // The reconnector has no target; it relies on the address source and port the manager kept
    // from the first plan.
    const auto reconnector = std::make_shared<JDirectReconnectorStage>();
    reconnector->setConnectManager(manager_);
    again->add(reconnector);
    again->start(scheduler_);
    ASSERT_TRUE(again->runUntilEnded(scheduler_));
    ASSERT_EQ(again->outcome(), JPlanRunner::eCompleted) << again->failure().getText();
    const JSocketPtr secondSocket = connectManager().getSocket();
    ASSERT_NE(secondSocket, firstSocket);
    // The reconnector closed the first socket and reached the same peer with a new one.
    EXPECT_EQ(firstSocket->getDescriptor(), -1);
    EXPECT_EQ(std::string(secondSocket->getPeerAddress().toString().c_str()), firstPeer);
    EXPECT_TRUE(acceptOne());
    // It uses the same path bit as the direct stage, so the manager's flags are unchanged.
    EXPECT_EQ(reconnector->getPathBit(), 0x1u);
}

}  // namespace
}  // namespace sockets::jinet
