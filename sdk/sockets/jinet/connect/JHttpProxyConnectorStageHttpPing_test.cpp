/*
 * Drives the ping stage against a scripted proxy peer, one connection per case, and checks which
 * answers complete the stage and which fail it with 2017. The cases cover the value of "response",
 * a missing value, bodies right at and one byte past the 1023-byte limit in both length-framed and
 * chunked form, and a huge announced length. Every case also checks the status the response
 * listener saw and the absolute request line that was sent.
 */
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttpPing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jinet/connect/testing/JProxyStageRig.h"

namespace sockets::jinet {
namespace {

using peers::PeerAction;
using testing::JPlanRunner;
using testing::JProxyStageRig;
using testing::targetAddress;

// "response=0&pad=" and padding up to size bytes.
std::string acceptedBody(size_t size) {
    // size must be at least the 15 bytes of the head; the result is exactly size bytes and is
    // still accepted as "response=0".
    const std::string head = "response=0&pad=";
    return head + std::string(size - head.size(), 'x');
}

std::string withLength(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string chunked(const std::string& body) {
    char size[32];
    // Chunk sizes are hex, so a 1023-byte body is announced as "3ff".
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + body +
           "\r\n0\r\n\r\n";
}

class StatusListener : public jhttp::IHttpResponseListener {
public:
    void handleResponse(const jhttp::JHttpResponse& response) override { status = response.getStatusCode(); }
    uint32_t status = 0;
};

TEST(JHttpProxyConnectorStageHttpPing, AcceptsOnlyAResponseOfZero) {
    const struct {
        const char* name;
        std::string answer;
        bool accepted;
    } cases[] = {
        {"response 0", withLength("response=0&jedi=100"), true},
        {"response 1", withLength("response=1&jedi=100"), false},
        {"empty response", withLength("response=&jedi=100"), false},
        {"no response", withLength("jedi=100"), false},
        {"not a number", withLength("response=zero"), false},
        {"empty body", withLength(""), false},
        {"1023 bytes", withLength(acceptedBody(1023)), true},
        {"1024 bytes", withLength(acceptedBody(1024)), false},
        {"1023 bytes, chunked", chunked(acceptedBody(1023)), true},
        {"1024 bytes, chunked", chunked(acceptedBody(1024)), false},
        {"a huge length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n" + acceptedBody(2000),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JProxyStageRig rig({{PeerAction::awaitRequest(), PeerAction::send(c.answer)}});
        std::shared_ptr<JHttpProxyConnectorStageHttpPing> stage;
        ASSERT_EQ(JHttpProxyConnectorStageHttpPing::create(stage).getCode(), 2000u);
        StatusListener listener;
        stage->setResponseListener(&listener);
        // With the default host options and only an IPv4 address, the target is named by its
        // dotted address.
        ASSERT_TRUE(rig.run(stage, targetAddress("", "10.1.2.3"), 80));

        EXPECT_EQ(rig.runner().calls(), 1);
        if (c.accepted) {
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eCompleted) << rig.runner().failureMessage();
        } else {
            EXPECT_EQ(rig.runner().outcome(), JPlanRunner::eFailed);
            EXPECT_EQ(rig.runner().failure().getCode(), 2017u);
            EXPECT_EQ(rig.runner().failureMessage(), "Invalid HTTP ping response");
        }
        // The head reaches the listener before the body is checked, so even the failing cases
        // report the 200.
        EXPECT_EQ(listener.status, 200u);
        const std::string head = rig.firstRequest();
        // The absolute form is the default, and port 80 is left out of the URL.
        EXPECT_EQ(head.substr(0, head.find("\r\n")),
                  "GET http://10.1.2.3/Jedi?request=ping&jedi=100 HTTP/1.1");
    }
}

}  // namespace
}  // namespace sockets::jinet
