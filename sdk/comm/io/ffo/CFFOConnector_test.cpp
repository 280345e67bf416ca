#include "comm/io/ffo/CFFOConnector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/io/ffo/JediProviderAdapter.h"
#include "comm/io/ffo/testing/FfoNetworkInstance.h"
#include "comm/io/ffo/testing/RecordingConnectCallback.h"
#include "peers/ffo/ScriptedFfoPeer.h"
#include "tests/support/PeerStartup.h"

namespace comm::io::ffo {
namespace {

using peers::FfoScript;
using peers::ScriptedFfoPeer;
using ::testing::Each;
using testing::FfoNetworkInstance;
using ::testing::HasSubstr;
using testing::RecordingConnectCallback;
using ::testing::StartsWith;

constexpr char kRequest[] = "JEDI request=ffo&jedi=100 HTTP/1.0\r\n\r\n";
constexpr char kAddress[] = "127.0.0.1";
constexpr char kIsp[] = "isp-a";

// Short waits, so that a silent server fails the handshake soon; a small drain limit, so that a
// flood arriving with the answer exceeds it.
CFFOConnector::Limits testLimits() {
    CFFOConnector::Limits limits;
    limits.connectWaitMs = 5000;
    limits.replyWaitMs = 300;
    limits.drainLimitBytes = 4096;
    return limits;
}

JediProviderAdapterPtr adapterFor(const char* address, uint16_t port) {
    JediProviderAdapterPtr adapter;
    EXPECT_EQ(JediProviderAdapter::create(QDString(address), QDString(), {port}, adapter).getCode(), 2000u);
    return adapter;
}

// Every answer of the table on its own connection, one after the other, through the real provider of
// instance 0; each request ends with exactly one outcome and the peer saw the 38 request bytes.
TEST(CFFOConnectorTest, EachAnswerEndsItsConnectOnce) {
    const std::string padding(2000, 'x');
    struct Case {
        FfoScript script;
        std::string outcome;  // the start of the recorded line
    };
    const std::vector<Case> cases = {
        {{"JEDI response=0&cookie=17 HTTP/1.0\r\n", FfoScript::After::eSilence}, "connected 127.0.0.1 17"},
        {{"JEDI response=1&wait=30 HTTP/1.0\r\n"}, "failed 127.0.0.1 2012 30 Server busy"},
        {{"JEDI response=1&wait=-1 HTTP/1.0\n"}, "failed 127.0.0.1 2014 -1 JEDI handshake rejected"},
        {{"JEDI response=2 HTTP/1.0\r\n"}, "failed 127.0.0.1 2025 0 Unrecognized JEDI response"},
        {{"\x01\xff garbage\r\n"}, "failed 127.0.0.1 2025 0 Malformed JEDI response"},
        {{"JEDI response=1&wait=99999999999999999999 HTTP/1.0\r\n"},
         "failed 127.0.0.1 2012 2147483647 Server busy"},
        {{"JEDI response=0&cookie=99999999999999999999 HTTP/1.0\r\n", FfoScript::After::eSilence},
         "connected 127.0.0.1 2147483647"},
        // An overlong line counts by its first 1023 characters.
        {{"JEDI response=0&cookie=5 HTTP/1.0 " + padding + "\r\n", FfoScript::After::eSilence},
         "connected 127.0.0.1 5"},
        {{"JEDI response=0&pad=" + padding + " HTTP/1.0\r\n"},
         "failed 127.0.0.1 2025 0 Malformed JEDI response"},
        {{"JEDI response=0 HTTP/1.0\r\n", FfoScript::After::eClose},
         "failed 127.0.0.1 2010 0 Server closed the socket after JEDI handshake"},
        // A cut answer followed by the end of the stream is read as the whole line.
        {{"JEDI response=0", FfoScript::After::eClose}, "failed 127.0.0.1 2025 0 Malformed JEDI response"},
        {{"JEDI response=0 HTTP/1.0\r\n", FfoScript::After::eFlood},
         "failed 127.0.0.1 2010 0 FFO server kept sending after JEDI handshake"},
        {{"", FfoScript::After::eSilence}, "failed 127.0.0.1 2024 0 "},
    };
    ScriptedFfoPeer::Scripts scripts;
    for (const Case& c : cases) {
        scripts.push_back(c.script);
    }
    ScriptedFfoPeer peer({scripts});
    ASSERT_NE(peer.port(), 0);
    const FfoNetworkInstance instance(peer.port());
    ASSERT_EQ(instance.installed().getCode(), 2000u);
    const JediProviderAdapterPtr adapter = adapterFor(kAddress, peer.port());
    ASSERT_NE(adapter, nullptr);
    const auto callback = std::make_shared<RecordingConnectCallback>();
    CFFOConnector connector(testLimits());
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(connector.connect(QDString(kIsp), QDString(kAddress), adapter, callback).getCode(), 2000u);
    }
    const std::vector<std::string> heard = callback->waitFor(cases.size());
    ASSERT_EQ(heard.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].script.reply.substr(0, 40));
        EXPECT_THAT(heard[i], StartsWith(cases[i].outcome));
    }
    EXPECT_THAT(peer.requests(), Each(std::string(kRequest)));
    EXPECT_EQ(peer.requests().size(), cases.size());
    // The accepted channels come without blocking waits, ready for the groups' units.
    for (const sockets::jscheduler::JSocketPtr& socket : callback->sockets()) {
        uint8_t byte = 0;
        uint64_t got = 0;
        EXPECT_EQ(socket->read(&byte, 1, &got).getCode(), 2024u);
    }
}

TEST(CFFOConnectorTest, AFailureNamesTheAddressAndItsLabel) {
    const uint16_t port = qdtest::freeLoopbackPort();
    const FfoNetworkInstance instance(port);
    ASSERT_EQ(instance.installed().getCode(), 2000u);
    const auto callback = std::make_shared<RecordingConnectCallback>();
    CFFOConnector::Limits limits = testLimits();
    limits.connectWaitMs = 300;  // the provider tries again until its time is up
    CFFOConnector connector(limits);
    ASSERT_EQ(
        connector.connect(QDString(kIsp), QDString(kAddress), adapterFor(kAddress, port), callback).getCode(),
        2000u);
    const std::vector<std::string> heard = callback->waitFor(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_THAT(heard[0], StartsWith("failed 127.0.0.1 2010 0 FFO provider failed to connect: "));
}

// The full text of a failure: the cause, then the connector's line naming address and label.
class FullTextCallback : public RecordingConnectCallback {
public:
    QDResult onConnectFailed(const CFFOConnector::ConnectRequest& request, const QDString& address,
                             const QDResult& failure, int32_t wait) override {
        text = failure.getText();
        return RecordingConnectCallback::onConnectFailed(request, address, failure, wait);
    }
    std::string text;  // written before the line is noted
};

TEST(CFFOConnectorTest, AFailedHandshakeEndsWithTheConnectorsLine) {
    ScriptedFfoPeer peer({{{"JEDI response=1&wait=-1 HTTP/1.0\r\n"}}});
    ASSERT_NE(peer.port(), 0);
    const FfoNetworkInstance instance(peer.port());
    const auto callback = std::make_shared<FullTextCallback>();
    CFFOConnector connector(testLimits());
    ASSERT_EQ(
        connector.connect(QDString(kIsp), QDString(kAddress), adapterFor(kAddress, peer.port()), callback)
            .getCode(),
        2000u);
    ASSERT_EQ(callback->waitFor(1).size(), 1u);
    EXPECT_THAT(callback->text, HasSubstr("\n\tFailed to connect to FFO server address: 127.0.0.1 [isp-a]"));
}

TEST(CFFOConnectorTest, ARequestNeedsAProvider) {
    const auto callback = std::make_shared<RecordingConnectCallback>();
    CFFOConnector connector(testLimits());
    EXPECT_EQ(connector.connect(QDString(kIsp), QDString(kAddress), nullptr, callback).getCode(), 2021u);
    // A request that reaches execution without one fails there.
    const std::atomic<bool> stopping{false};
    const CFFOConnector::ConnectRequest request(QDString(kIsp), QDString(kAddress), nullptr, callback,
                                                testLimits(), &stopping);
    request.execute();
    EXPECT_THAT(callback->lines(), ::testing::ElementsAre(StartsWith("failed 127.0.0.1 2021 0 ")));
}

// A request under execution still reports after cancel; the queued ones of the cancelled callback
// never run, while one of another callback queued between them does.
TEST(CFFOConnectorTest, CancelDropsOnlyQueuedRequests) {
    auto peer = std::make_unique<ScriptedFfoPeer>(
        std::vector<ScriptedFfoPeer::Scripts>{{{"", FfoScript::After::eSilence}}});
    ASSERT_NE(peer->port(), 0);
    const FfoNetworkInstance instance(peer->port());
    const JediProviderAdapterPtr adapter = adapterFor(kAddress, peer->port());
    const auto running = std::make_shared<RecordingConnectCallback>();
    const auto cancelled = std::make_shared<RecordingConnectCallback>();
    const auto later = std::make_shared<RecordingConnectCallback>();
    CFFOConnector::Limits limits = testLimits();
    limits.replyWaitMs = 60000;  // the answer wait is ended by the peer going, never by the time
    CFFOConnector connector(limits);
    ASSERT_EQ(connector.connect(QDString(kIsp), QDString(kAddress), adapter, running).getCode(), 2000u);
    ASSERT_TRUE(peer->waitForRequests(1));  // the first request is in its answer wait
    for (const auto& callback : {cancelled, later, cancelled}) {
        ASSERT_EQ(connector.connect(QDString(kIsp), QDString(kAddress), adapter, callback).getCode(), 2000u);
    }
    connector.cancel(cancelled);
    connector.cancel(running);
    peer.reset();  // ends the first answer wait; the later request finds nobody listening
    EXPECT_THAT(running->waitFor(1), ::testing::ElementsAre(StartsWith("failed 127.0.0.1 ")));
    EXPECT_THAT(later->waitFor(1), ::testing::ElementsAre(StartsWith("failed 127.0.0.1 2010 0 ")));
    EXPECT_TRUE(cancelled->lines().empty());
}

// A stop ends a request waiting for its answer at once, with one outcome, instead of after the wait.
TEST(CFFOConnectorTest, StopEndsAnAnswerWait) {
    ScriptedFfoPeer peer({{{"", FfoScript::After::eSilence}}});
    ASSERT_NE(peer.port(), 0);
    const FfoNetworkInstance instance(peer.port());
    const auto callback = std::make_shared<RecordingConnectCallback>();
    CFFOConnector::Limits limits = testLimits();
    limits.replyWaitMs = 600000;
    CFFOConnector connector(limits);
    ASSERT_EQ(
        connector.connect(QDString(kIsp), QDString(kAddress), adapterFor(kAddress, peer.port()), callback)
            .getCode(),
        2000u);
    ASSERT_TRUE(peer.waitForRequests(1));
    connector.stop();
    EXPECT_THAT(callback->lines(),
                ::testing::ElementsAre(StartsWith("failed 127.0.0.1 2028 0 FFO connector stopping")));
}

}  // namespace
}  // namespace comm::io::ffo
