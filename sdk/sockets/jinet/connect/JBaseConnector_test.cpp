/*
 * Checks, through a fake connector, that what init and the setters gave reaches the derived
 * connect and cancel, and that each attempt reports to the listener exactly once with the index
 * from init. Three cases run on a fresh scheduler each. Without a compiler it fails inside
 * connect. With everything set it connects on the scheduler's next pass. Cancelled before that
 * pass, it reports the cancellation instead.
 */
#include "sockets/jinet/connect/JBaseConnector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JLambdaTask;
using ::testing::ElementsAre;

// Compiles nothing and succeeds; the fake connector checks only that a compiler is set.
class NoStagesCompiler : public ISpecCompiler {
public:
    uint32_t getProtocolId() const override { return 0; }
    const char* getProtocolName() const override { return "HTTP"; }
    QDResult compileSpec(const JPlanBuilder& /*builder*/) override { return QDError::eNoError; }
};

// A connector whose plan needs a compiler and a configuration: without them it fails inside
// connect; with them it connects in the scheduler's next pass with a socket from the
// configuration's creator, unless it is cancelled first, which it reports at once.
class FakeConnector : public JBaseConnector {
public:
    void connect(IScheduler* scheduler, uint32_t /*timeoutMs*/) override {
        if (getSpecCompiler() == nullptr || getConfig() == nullptr) {
            getListener()->handleConnectFailed(
                getIndex(), QDResult(QDNetworkError::eConnectError, "no connection to host"));
            return;
        }
        scheduler_ = scheduler;
        // The task clears pending_ before reporting, so a cancel after it ran finds nothing and
        // adds no second report.
        pending_ = JLambdaTask::make([this](IScheduler*) {
            pending_.reset();
            getListener()->handleConnected(getIndex(),
                                           getConfig()->createTcpSocketCreator(false)->createSocket(AF_INET));
        });
        scheduler->postTask(pending_);
    }
    void cancel() override {
        // A cancel with nothing pending stays silent; the test relies on this when it cancels
        // again after the pass.
        if (pending_ == nullptr) {
            return;
        }
        scheduler_->removeTask(pending_);
        pending_.reset();
        getListener()->handleConnectCancelled(getIndex());
    }

    // What init gave, as the attempt sees it.
    std::string target() const {
        return std::string(getTarget()->getHostName().c_str()) + " " +
               std::to_string(getServerId()->getSize());
    }

private:
    IScheduler* scheduler_ = nullptr;
    std::shared_ptr<JLambdaTask> pending_;  // the connection still to come
};

class RecordingListener : public IConnectorListener {
public:
    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) override {
        // Each line names the event, the index and, for failures, the code in decimal, so one
        // string compare checks all three.
        lines.push_back("connected " + std::to_string(index) + (socket != nullptr ? " with a socket" : ""));
    }
    void handleConnectFailed(uint32_t index, const QDResult& cause) override {
        lines.push_back("failed " + std::to_string(index) + " " + std::to_string(cause.getCode()));
    }
    void handleConnectCancelled(uint32_t index) override {
        lines.push_back("cancelled " + std::to_string(index));
    }
    void handleConnectTimeout(uint32_t index) override {
        lines.push_back("timeout " + std::to_string(index));
    }

    std::vector<std::string> lines;
};

TEST(JBaseConnector, AnAttemptReportsOnceWithTheIndexOfItsInit) {
    const struct {
        bool compiler;
        bool cancel;
        const char* expected;
        bool insideConnect;
    } cases[] = {
        {false, false, "failed 7 4002", true},
        {true, false, "connected 7 with a socket", false},
        {true, true, "cancelled 7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        jscheduler::JScheduler scheduler;
        JInetConfig config;
        NoStagesCompiler compiler;
        RecordingListener listener;
        FakeConnector connector;
        const auto target = std::make_shared<JAddress>(nullptr, QDString("h.test"), 0, jscheduler::IPV6{});

        connector.init(target, 7, std::make_shared<QDMemBlock>("0123456789abcdefghij", 20));
        connector.setAuthProvider(nullptr);
        connector.setSpecCompiler(c.compiler ? &compiler : nullptr);
        connector.setConfig(&config);
        connector.setListener(&listener);
        connector.connect(&scheduler, 1000);
        // Only the failing case has reported before the scheduler runs.
        EXPECT_EQ(listener.lines.size(), c.insideConnect ? 1u : 0u);
        if (c.cancel) {
            connector.cancel();
        }
        // Runs the posted task unless cancel removed it.
        scheduler.runOnce(0);
        // A second cancel after the attempt ended must add no line.
        connector.cancel();

        EXPECT_THAT(listener.lines, ElementsAre(c.expected));
        // The host name and the 20-byte server id from init are readable through the protected
        // getters.
        EXPECT_EQ(connector.target(), "h.test 20");
    }
}

}  // namespace
}  // namespace sockets::jinet
