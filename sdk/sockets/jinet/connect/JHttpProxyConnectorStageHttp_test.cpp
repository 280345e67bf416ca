/*
 * Runs the plain HTTP stage against a scripted proxy peer and checks what it sends and what it
 * hands on. One test covers the absolute and origin request forms, with and without the port, and
 * a second run of the same stage. Another covers proxy credentials on two runs over length-framed
 * and chunked answers. A third checks that a refused request fails the stage with the exchange's
 * own code and message.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/connect/testing/JBodyCollector.h"
#include "sockets/jinet/connect/testing/JProxyStageRig.h"

namespace sockets::jinet {
namespace {

using peers::PeerAction;
using peers::PeerScript;
using testing::JBodyCollector;
using testing::JPlanRunner;
using testing::JProxyStageRig;
using testing::targetAddress;

// Each case runs the same stage twice against one peer script of two exchanges. A request line
// that changed between runs would show that the target was rewritten from an already absolute URI.
TEST(JHttpProxyConnectorStageHttp, SendsTheRequestThroughTheProxyAndHandsTheBodyOn) {
    const struct {
        const char* name;
        uint16_t port;
        bool absolute;
        std::string requestLine;
    } cases[] = {
        {"absolute, port 80 left out", 80, true, "POST http://server.example/path?q=1 HTTP/1.1"},
        {"absolute with the port", 8080, true, "POST http://server.example:8080/path?q=1 HTTP/1.1"},
        {"origin form", 8080, false, "POST /path?q=1 HTTP/1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
        JProxyStageRig rig({{PeerAction::awaitRequest(), PeerAction::send(answer), PeerAction::awaitRequest(),
                             PeerAction::send(answer)}});
        JHttpProxyConnectorStageHttpPtr stage;
        ASSERT_EQ(JHttpProxyConnectorStageHttp::create(stage).getCode(), 2000u);
        jhttp::JHttpRequestParams request;
        request.method = "POST";
        request.uri = "/path?q=1";
        request.headers.push_back({"X-Test", "1"});
        stage->setRequest(request);
        stage->setUseAbsoluteUrl(c.absolute);
        // Preferring the host name, with no IPv4 address given, names the target "server.example".
        stage->setHostOptions(true, false);
        JBodyCollector collector;
        stage->setBodyListener(&collector);
        const JAddressPtr target = targetAddress("server.example", "");

        // A second run of the same stage names the target the same way.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            // The collector is emptied before each run, so "hello" must be delivered again by that
            // run.
            collector.body.clear();
            ASSERT_TRUE(rig.run(stage, target, c.port));
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eCompleted) << rig.runner().failureMessage();
            EXPECT_EQ(collector.status, 200u);
            EXPECT_EQ(collector.body, "hello");
        }
        ASSERT_TRUE(rig.peer().waitDone());
        // requestHeads(0) must hold two heads, one per run, all alike apart from the absolute or
        // origin form.
        const std::vector<std::string> heads = rig.peer().requestHeads(0);
        ASSERT_EQ(heads.size(), 2u);
        for (const std::string& head : heads) {
            EXPECT_EQ(head.substr(0, head.find("\r\n")), c.requestLine);
            // The caller's extra header survives the copy into the coordinator's request.
            EXPECT_NE(head.find("\r\nX-Test: 1\r\n"), std::string::npos) << head;
            // The Host header is checked for the target name only, so a ":8080" after it does not
            // matter.
            EXPECT_NE(head.find("\r\nHost: server.example"), std::string::npos) << head;
        }
    }
}

// A second run on the same connection, with proxy credentials: the body the first run's listener
// read is not looked for again.
TEST(JHttpProxyConnectorStageHttp, RunsAgainWithCredentialsOnTheSameConnection) {
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer never sends a 407, so the credentials checked below must be sent without any
        // challenge.
        JProxyStageRig rig({{PeerAction::awaitRequest(), PeerAction::send(c.answer),
                             PeerAction::awaitRequest(), PeerAction::send(c.answer)}});
        JHttpProxyConnectorStageHttpPtr stage;
        ASSERT_EQ(JHttpProxyConnectorStageHttp::create(stage).getCode(), 2000u);
        jhttp::JHttpRequestParams request;
        request.uri = "/";
        stage->setRequest(request);
        // The basic authenticator is expected to put the same Proxy-Authorization on both runs'
        // heads.
        stage->setAuthFactory(testing::basicAuthenticator());
        JBodyCollector collector;
        stage->setBodyListener(&collector);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            collector.body.clear();
            ASSERT_TRUE(rig.run(stage, targetAddress("", "10.1.2.3"), 80));
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eCompleted) << rig.runner().failureMessage();
            // A chunked answer must also leave the connection ready for the second exchange; a
            // body left unread would spoil that run.
            EXPECT_EQ(collector.body, "hello");
        }
        ASSERT_TRUE(rig.peer().waitDone());
        const std::vector<std::string> heads = rig.peer().requestHeads(0);
        ASSERT_EQ(heads.size(), 2u);
        for (const std::string& head : heads) {
            EXPECT_EQ(testing::proxyAuthorizationOf(head), testing::kBasicCredentials);
        }
    }
}

TEST(JHttpProxyConnectorStageHttp, FailsWithTheExchangesResult) {
    // A single 502 with an empty body: the coordinator's failure reaches the runner unchanged, as
    // 4004 with its status text.
    JProxyStageRig rig({{PeerAction::awaitRequest(),
                         PeerAction::send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")}});
    JHttpProxyConnectorStageHttpPtr stage;
    ASSERT_EQ(JHttpProxyConnectorStageHttp::create(stage).getCode(), 2000u);
    jhttp::JHttpRequestParams request;
    request.uri = "/";
    stage->setRequest(request);
    ASSERT_TRUE(rig.run(stage, targetAddress("", "10.1.2.3"), 80));

    EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eFailed);
    EXPECT_EQ(rig.runner().failure().getCode(), 4004u);
    EXPECT_EQ(rig.runner().failureMessage(), "HTTP request failed: 502 Bad Gateway");
    const std::string head = rig.firstRequest();
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET http://10.1.2.3/ HTTP/1.1");
}

}  // namespace
}  // namespace sockets::jinet
