#include "peers/http/ScriptedHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace peers {
namespace {

std::vector<std::string> sentPieces(const PeerScript& script) {
    std::vector<std::string> pieces;
    for (const PeerAction& action : script) {
        if (action.kind == PeerAction::Kind::Send) {
            pieces.push_back(action.bytes);
        }
    }
    return pieces;
}

TEST(ScriptedHttpPeer, RespondWithCutsAtAscendingSplitsInsideTheBytes) {
    struct Case {
        std::vector<size_t> splits;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {{}, {"abcdef"}},
        {{1, 3}, {"a", "bc", "def"}},
        {{0, 2, 2, 6, 9}, {"ab", "cdef"}},  // empty pieces and offsets past the end skipped
        {{4, 2}, {"abcd", "ef"}},           // an offset out of order skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.splits));
        const PeerScript script = respondWith("abcdef", c.splits, true);
        EXPECT_EQ(script.front().kind, PeerAction::Kind::AwaitRequest);
        EXPECT_EQ(script.back().kind, PeerAction::Kind::Close);
        EXPECT_EQ(sentPieces(script), c.pieces);
    }
    EXPECT_EQ(respondWith("abc").back().kind, PeerAction::Kind::Send);
}

TEST(ScriptedHttpPeer, RawStepsTakeWhatTheyAwaitAndLeaveTheRestForTheNextStep) {
    ScriptedHttpPeer peer({{PeerAction::awaitBytes(3), PeerAction::send("A"), PeerAction::awaitText("end"),
                            PeerAction::send("B"), PeerAction::close()}});
    ASSERT_NE(peer.port(), 0);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer.port());
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // One segment satisfies both steps: the second finds its text in what the first left.
    const std::string sent = "abcxxend";
    ASSERT_EQ(send(client, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
    std::string answer;
    char buffer[16];
    for (ssize_t got = recv(client, buffer, sizeof(buffer), 0); got > 0;
         got = recv(client, buffer, sizeof(buffer), 0)) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(client);
    EXPECT_EQ(answer, "AB");
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.received(0), sent);
}

}  // namespace
}  // namespace peers
