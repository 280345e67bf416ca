/*
 * Checks the CONNECT stage against a scripted proxy peer: how each mix of host name, IPv4 address
 * and host options names the target, the exact head sent and the socket flag left once the tunnel
 * opens, and how challenges, refusals and odd 200s end the stage. A recording listener keeps every
 * status the stage reports, so each case can also check which answers were passed on.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/connect/testing/JProxyStageRig.h"
#include "sockets/jinet/http/testing/JScriptedAuthFactory.h"

namespace sockets::jinet {
namespace {

using peers::PeerScript;
using testing::answers;
using testing::JPlanRunner;
using testing::JProxyStageRig;
using testing::kTunnelOpen;
using testing::proxyChallenge;
using testing::targetAddress;

std::string firstLineOf(const std::string& text) {
    // Cuts at the first CR or LF, whichever comes first.
    return text.substr(0, text.find_first_of("\r\n"));
}

class RecordingResponseListener : public jhttp::IHttpResponseListener {
public:
    void handleResponse(const jhttp::JHttpResponse& response) override {
        statuses.push_back(response.getStatusCode());
    }
    std::vector<uint32_t> statuses;
};

// EXPECT rather than ASSERT, because a fatal assertion cannot return a value; a failed create then
// shows up as a null stage.
JHttpProxyConnectorStageJediPtr makeStage() {
    JHttpProxyConnectorStageJediPtr stage;
    EXPECT_EQ(JHttpProxyConnectorStageJedi::create(stage).getCode(), 2000u);
    return stage;
}

// Each case runs a fresh stage on its own rig; an empty request line means the stage must fail
// before sending, so its peer gets no script.
TEST(JHttpProxyConnectorStageJedi, NamesTheTargetAsTheHostOptionsSay) {
    const struct {
        const char* name;
        const char* hostName;
        const char* ipv4;
        uint16_t port;
        bool preferHostName;
        bool useIpv6;
        std::string requestLine;  // empty: the stage fails with "No host" and sends nothing
    } cases[] = {
        {"host name preferred", "server.example", "", 443, true, false,
         "CONNECT server.example:443 HTTP/1.1"},
        {"host name preferred over the address", "server.example", "10.1.2.3", 443, true, false,
         "CONNECT server.example:443 HTTP/1.1"},
        {"address only, host name preferred", "", "10.1.2.3", 8443, true, false,
         "CONNECT 10-1-2-3.vantor.com:8443 HTTP/1.1"},
        {"address first", "server.example", "10.1.2.3", 443, false, false, "CONNECT 10.1.2.3:443 HTTP/1.1"},
        {"host name as the fallback", "server.example", "", 80, false, false,
         "CONNECT server.example:80 HTTP/1.1"},
        // An IPv6 address is the host, in brackets to keep it apart from the port.
        {"IPv6 address as the host name", "::1", "", 8443, true, false, "CONNECT [::1]:8443 HTTP/1.1"},
        {"no fallback over IPv6", "server.example", "", 443, false, true, ""},
        {"neither, host name preferred", "", "", 443, true, false, ""},
        {"neither", "", "", 443, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JProxyStageRig rig(c.requestLine.empty() ? std::vector<PeerScript>{}
                                                 : std::vector<PeerScript>{answers({kTunnelOpen})});
        const auto stage = makeStage();
        stage->setHostOptions(c.preferHostName, c.useIpv6);
        ASSERT_TRUE(rig.run(stage, targetAddress(c.hostName, c.ipv4), c.port));
        if (c.requestLine.empty()) {
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eFailed);
            EXPECT_EQ(rig.runner().failure().getCode(), 2008u);
            EXPECT_EQ(rig.runner().failureMessage(), "No host");
        } else {
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eCompleted);
            EXPECT_EQ(firstLineOf(rig.firstRequest()), c.requestLine);
        }
    }
}

TEST(JHttpProxyConnectorStageJedi, SendsTheConnectRequestAndLeavesATunnel) {
    JProxyStageRig rig({answers({kTunnelOpen})});
    const auto stage = makeStage();
    RecordingResponseListener listener;
    stage->setResponseListener(&listener);
    stage->setHostOptions(true, false);
    ASSERT_TRUE(rig.run(stage, targetAddress("server.example", ""), 443));

    EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eCompleted);
    EXPECT_EQ(rig.firstRequest(),
              "CONNECT server.example:443 HTTP/1.1\r\n"
              "Host: server.example:443\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "User-Agent: Mozilla/4.0 (compatible)\r\n"
              "\r\n");
    EXPECT_EQ(listener.statuses, std::vector<uint32_t>{200});
    const jscheduler::JSocketPtr socket = rig.socket();
    ASSERT_NE(socket, nullptr);
    // Once the tunnel is open, the socket's flags are expected to carry kPathBit.
    EXPECT_EQ(socket->getFlags() & JHttpProxyConnectorStageJedi::kPathBit,
              JHttpProxyConnectorStageJedi::kPathBit);
}

TEST(JHttpProxyConnectorStageJedi, EndsAsTheProxyAnswers) {
    const struct {
        const char* name;
        std::vector<std::string> replies;
        JPlanRunner::Outcome outcome;
        QDResultCode code;
        std::string message;
        std::vector<uint32_t> heard;  // by the response listener
    } cases[] = {
        {"two challenges, then the tunnel",
         {proxyChallenge({"Scripted 1"}), proxyChallenge({"Scripted 2"}), kTunnelOpen},
         JPlanRunner::eCompleted,
         0,
         "",
         {200}},
        {"the proxy cannot reach the target",
         {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
         JPlanRunner::eFailed,
         2008,
         "HTTP request failed: 400 Bad Request",
         {400}},
        {"another refusal keeps its code",
         {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
         JPlanRunner::eFailed,
         4004,
         "HTTP request failed: 403 Forbidden",
         {403}},
        {"a 200 whose length cannot be read",
         {"HTTP/1.1 200 Connection established\r\nContent-Length: ten\r\n\r\n"},
         JPlanRunner::eFailed,
         4002,
         "Proxy handshake error",
         {}},
        {"a 200 with a body that is drained",
         {"HTTP/1.1 200 Connection established\r\nContent-Length: 4\r\n\r\nbody"},
         JPlanRunner::eCompleted,
         0,
         "",
         {200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JProxyStageRig rig({answers(c.replies)});
        const auto stage = makeStage();
        RecordingResponseListener listener;
        stage->setResponseListener(&listener);
        // The factory answers 407s with up to three scripted headers, more than the two challenges
        // of the longest case need.
        stage->setAuthFactory(std::make_shared<testing::ScriptedAuthFactory>(
            407, std::vector<std::string>{"header Scripted a", "header Scripted b", "header Scripted c"}));
        ASSERT_TRUE(rig.run(stage, targetAddress("", "10.1.2.3"), 443));

        // Each case must end the stage exactly once.
        EXPECT_EQ(rig.runner().calls(), 1);
        EXPECT_EQ(rig.runner().outcome(), c.outcome);
        if (c.outcome == JPlanRunner::eFailed) {
            EXPECT_EQ(rig.runner().failure().getCode(), c.code);
            EXPECT_EQ(rig.runner().failureMessage(), c.message);
        }
        EXPECT_EQ(listener.statuses, c.heard);
        // One request head per reply: each challenge is answered with a new CONNECT on the same
        // connection.
        EXPECT_EQ(rig.peer().requestHeads(0).size(), c.replies.size());
    }
}

}  // namespace
}  // namespace sockets::jinet
