/*
 * Runs the plain coordinator against a scripted peer over a real connection. It checks what the
 * listener is told for final responses of any status, and for response heads that are cut short,
 * too long or malformed.
 */
#include "sockets/jhttp/JSimpleHttpCoordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"
#include "sockets/jhttp/testing/JHttpPeerExchange.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Each row is a response script, the byte offsets at which the peer splits it, and the status,
// reason and header fields the listener must see. In the "100 Continue" row the split at 25 falls
// right after the interim response, which is 25 bytes long. The listener must see only the 200
// that follows. A 101 counts as final.
TEST(JSimpleHttpCoordinator, CompletesWhateverTheStatus) {
    const struct {
        const char* name;
        std::string response;
        std::vector<size_t> splits;
        uint32_t status;
        const char* reason;
        std::vector<std::string> fields;
    } cases[] = {
        {"200", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", {}, 200, "OK", {"Content-Length: 2"}},
        {"404",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         {},
         404,
         "Not Found",
         {"Content-Length: 0"}},
        {"500", "HTTP/1.1 500 Internal Server Error\r\n\r\n", {}, 500, "Internal Server Error", {}},
        {"status line split",
         "HTTP/1.1 204 No Content\r\nA: 1\r\n\r\n",
         {4, 10, 25, 31},
         204,
         "No Content",
         {"A: 1"}},
        {"100 Continue, then 200",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nB: 2\r\n\r\n",
         {25},
         200,
         "OK",
         {"B: 2"}},
        {"101 is final",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n",
         {},
         101,
         "Switching Protocols",
         {"Upgrade: websocket"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpPeerExchange exchange({peers::respondWith(c.response, c.splits)});
        // The policy's host is the one the request head must name in its Host line, as checked at
        // the end of the loop.
        exchange.coordinator().setPolicy(std::make_shared<JHttp11Policy>("127.0.0.1"));
        exchange.start(10000);
        exchange.runUntilTold();
        // The extra passes after the first notification leave room for a second one, so calls()
        // equal to 1 shows that the listener is told exactly once.
        exchange.runPasses(3);
        const JHttpRecordingListener& listener = exchange.listener();
        ASSERT_EQ(JHttpRecordingListener::eCompleted, listener.outcome()) << listener.text();
        EXPECT_EQ(1, listener.calls());
        EXPECT_EQ(c.status, listener.response().getStatusCode());
        EXPECT_STREQ("HTTP/1.1", listener.response().getVersion().c_str());
        EXPECT_STREQ(c.reason, listener.response().getReasonPhrase().c_str());
        EXPECT_EQ(c.fields, headerTexts(listener.response().getHeaders()));
        // A completed response carries the connection with it. The failure test expects no socket
        // on a failed response.
        EXPECT_NE(nullptr, listener.response().getSocket());
        ASSERT_TRUE(exchange.peer().waitDone());
        EXPECT_THAT(exchange.peer().requestHeads(0),
                    ElementsAre("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
}

// Each row gives a peer script, an optional start for the first line of the failure text and a
// start for its last line. The header line holds "X: " plus 4997 characters, 5000 in all, which is
// past the 4094-byte line limit. The padding loop adds 1009-byte lines until it has more than
// 262144 bytes, which is past the 256 KiB head limit.
TEST(JSimpleHttpCoordinator, FailsOnBrokenResponses) {
    const struct {
        const char* name;
        peers::PeerScript script;
        const char* firstLine;  // the start of the text's first line; null: not checked
        const char* lastLine;   // the start of the text's last line
    } cases[] = {
        {"peer closes before the empty line", peers::respondWith("HTTP/1.1 200 OK\r\nA: 1\r\n", {9}, true),
         nullptr, "Failed to read HTTP response line from the socket, error (2014) \"QDError::eEnd\" at "},
        {"5000-character header line",
         peers::respondWith("HTTP/1.1 200 OK\r\nX: " + std::string(4997, 'v') + "\r\n\r\n", {100, 3000}),
         "Line longer than 4094 bytes in ",
         "Failed to read HTTP response line from the socket, error (2033) \"QDError::eTooLong\" at "},
        {"head over 256 KiB",
         peers::respondWith("HTTP/1.1 200 OK\r\n" +
                            [] {
                                std::string lines;
                                while (lines.size() <= 256 * 1024) {
                                    lines += "X-Pad: " + std::string(1000, 'p') + "\r\n";
                                }
                                return lines;
                            }()),
         "HTTP response head longer than 256 KiB at ",
         "Failed to read HTTP response line from the socket at "},
        {"bad status line", peers::respondWith("HTTP/1.1 abc OK\r\n\r\n"), nullptr,
         "Failed to parse HTTP response line at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpPeerExchange exchange({c.script});
        exchange.start(10000);
        exchange.runUntilTold();
        exchange.runPasses(3);
        const JHttpRecordingListener& listener = exchange.listener();
        ASSERT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
        EXPECT_EQ(1, listener.calls());
        // Every broken head is reported under the single network code eHTTPError. The underlying
        // cause shows only in the text.
        EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
        if (c.firstLine != nullptr) {
            EXPECT_THAT(listener.text(), StartsWith(c.firstLine));
        }
        EXPECT_THAT(listener.lastLine(), StartsWith(c.lastLine));
        EXPECT_EQ(nullptr, listener.response().getSocket());
    }
}

}  // namespace
}  // namespace sockets::jhttp
