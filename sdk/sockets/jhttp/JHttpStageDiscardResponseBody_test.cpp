/*
 * Drives the discard stage through a rig that sends bytes from the server side, starts the stage
 * with a built head and runs the scheduler until the host sees an end. A drained, handed-on
 * connection is told from a closed one by the client descriptor and by what is read from the
 * connection next. Further tests cover bodies that need no connection, a kept tunnel connection,
 * and bodies cut short by the server.
 */
#include "sockets/jhttp/JHttpStageDiscardResponseBody.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jhttp/testing/JBodyStageRig.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

// What follows the body on a connection that is used again.
const std::string kNextResponse = "HTTP/1.1 200 OK\r\n\r\n";

TEST(JHttpStageDiscardResponseBody, DrainsExactlyTheBodyOrClosesTheConnection) {
    // A limit below the Content-Length, or a head with no framing, closes the connection without
    // reading. In "chunked beyond the limit", the 5-byte chunk goes past the limit of 4, so that
    // connection is closed too.
    const struct {
        const char* name;
        std::vector<std::string> fields;
        uint64_t limit;
        std::string wire;  // what the server sends after the head
        bool closed;       // the stage closed the connection rather than hand it on
    } cases[] = {
        {"content length", {"Content-Length: 10"}, 0, "0123456789", false},
        {"content length within the limit", {"Content-Length: 10"}, 64, "0123456789", false},
        {"chunked", {"Transfer-Encoding: chunked"}, 0, "5\r\nhello\r\n3\r\nabc\r\n0\r\nX: 1\r\n\r\n", false},
        {"chunked within the limit",
         {"Transfer-Encoding: chunked"},
         8,
         "5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n",
         false},
        {"chunked beyond the limit", {"Transfer-Encoding: chunked"}, 4, "5\r\nhello\r\n0\r\n\r\n", true},
        {"limit below the content length", {"Content-Length: 10"}, 3, "0123456789", true},
        {"until the close", {}, 0, "0123456789", true},
        {"until the close with a limit", {}, 100, "0123456789", true},
        {"an answer already after the body", {"Content-Length: 10"}, 0, "0123456789" + kNextResponse, true},
        {"drained, but the peer closes", {"Content-Length: 10", "Connection: close"}, 0, "0123456789", true},
        {"drained, but framed both ways",
         {"Transfer-Encoding: chunked", "Content-Length: 5"},
         0,
         "5\r\nhello\r\n0\r\n\r\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JBodyStageRig rig;
        auto stage = std::make_shared<JHttpStageDiscardResponseBody>();
        stage->setDiscardLimit(c.limit);
        rig.send(c.wire);
        rig.start(stage, rig.head(200, c.fields));
        ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

        // A closed connection still counts as completion, not failure, so every case expects the
        // same two events.
        EXPECT_THAT(rig.host->events, ElementsAre("started", "completed"));
        if (c.closed) {
            EXPECT_EQ(rig.pair.client->getDescriptor(), -1);
        } else {
            // Handed on: the next answer is the first thing the connection holds.
            ASSERT_NE(rig.pair.client->getDescriptor(), -1);
            // The next answer is sent after the drain, and reading exactly it back shows that no
            // body byte was left behind.
            rig.send(kNextResponse);
            EXPECT_EQ(rig.leftOnConnection(kNextResponse.size()), kNextResponse);
        }
    }
}

TEST(JHttpStageDiscardResponseBody, EmptyBodiesEndAtOnceWithoutTheConnection) {
    for (const uint32_t status : {204u, 304u, 200u}) {
        SCOPED_TRACE(status);
        JBodyStageRig rig;
        // The manager hands out no socket, so each case checks that an empty body ends the stage
        // without one; 204 and 304 count as empty despite their Content-Length of 7.
        rig.manager->setSocket(nullptr);
        auto stage = std::make_shared<JHttpStageDiscardResponseBody>();
        rig.start(stage, rig.head(status, {status == 200 ? "Content-Length: 0" : "Content-Length: 7"}));
        EXPECT_THAT(rig.host->events, ElementsAre("started", "completed"));
    }
}

// The head opened a tunnel: its bytes after the body stay, whatever the head says of reuse.
TEST(JHttpStageDiscardResponseBody, AKeptConnectionGoesOnAfterTheBody) {
    JBodyStageRig rig;
    auto stage = std::make_shared<JHttpStageDiscardResponseBody>();
    // The head says Connection: close, yet with the connection kept it stays open, and the six
    // bytes after the 4-byte body are still there.
    stage->setKeepConnection(true);
    rig.send("bodyTUNNEL");
    rig.start(stage, rig.head(200, {"Content-Length: 4", "Connection: close"}));
    ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

    EXPECT_THAT(rig.host->events, ElementsAre("started", "completed"));
    ASSERT_NE(rig.pair.client->getDescriptor(), -1);
    EXPECT_EQ(rig.leftOnConnection(6), "TUNNEL");
}

TEST(JHttpStageDiscardResponseBody, ABodyCutShortFails) {
    const struct {
        const char* name;
        std::vector<std::string> fields;
        std::string wire;
    } cases[] = {
        {"content length", {"Content-Length: 10"}, "0123"},
        {"chunked", {"Transfer-Encoding: chunked"}, "5\r\nhel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JBodyStageRig rig;
        auto stage = std::make_shared<JHttpStageDiscardResponseBody>();
        rig.send(c.wire);
        // Closing the server's write side ends the body early, and the stage reports that as a
        // failure instead of waiting.
        rig.pair.server->shutdown(SHUT_WR);
        rig.start(stage, rig.head(200, c.fields));
        ASSERT_TRUE(rig.runUntil([&] { return rig.host->ended(); }));

        ASSERT_THAT(rig.host->events, SizeIs(2));
        // The event text holds the failure code and the stage's own message.
        EXPECT_THAT(rig.host->events[1], StartsWith("failed 4004 "));
        EXPECT_THAT(rig.host->events[1],
                    HasSubstr("Failed to read and discard HTTP response body from the socket"));
    }
}

}  // namespace
}  // namespace sockets::jhttp
