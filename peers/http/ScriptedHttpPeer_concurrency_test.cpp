/*
 * Exercises ScriptedHttpPeer over plain loopback TCP from the client side. Each test builds a peer
 * from scripts, connects blocking Client sockets to its address and port, and sends requests. It
 * then checks what the client reads (bytes, end of stream, a reset, or nothing pending) and what
 * the peer recorded in received and requestHeads. Calling waitDone, waitEnded, waitRequests or
 * waitHeld before reading the peer's records or releasing holds orders the test against the peer's
 * script threads without sleeping.
 */
#include "peers/http/ScriptedHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace peers {
namespace {

// A plain blocking client socket connected to a peer.
class Client {
public:
    // The socket is made in the initializer list; when socket() fails, _socket is -1 and
    // _connected stays false, so send and recv on it fail and readable() finds nothing.
    explicit Client(const ScriptedHttpPeer& peer) : _socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // address() and port() are in host order; htonl and htons turn them into the network order
        // that sockaddr_in needs.
        address.sin_addr.s_addr = htonl(peer.address());
        address.sin_port = htons(peer.port());
        _connected = _socket >= 0 &&
                     connect(_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Client() {
        if (_socket >= 0) {
            close(_socket);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return _connected; }

    bool sendAll(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a write to a closed or reset connection return an error instead
            // of raising SIGPIPE and ending the test process.
            const ssize_t count = send(_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A count of 0 is also treated as failure, so the loop cannot spin without making
            // progress.
            if (count <= 0) {
                return false;
            }
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    // Reads until size bytes came or the stream ended.
    std::string read(size_t size) {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < size) {
            // It asks only for the bytes still missing, so it never consumes bytes past size that
            // a later read or readToEnd should see.
            const ssize_t count = recv(_socket, buffer, std::min(sizeof(buffer), size - bytes.size()), 0);
            if (count <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
        return bytes;
    }

    // Reads until the peer ends the stream (false when it resets it instead).
    bool readToEnd(std::string& bytes) {
        char buffer[4096];
        for (;;) {
            const ssize_t count = recv(_socket, buffer, sizeof(buffer), 0);
            if (count <= 0) {
                // recv gives 0 on an orderly end of stream and -1 on a reset, which is how the
                // Reset test tells the two apart.
                return count == 0;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
    }

    // Whether something (bytes or end of stream) is waiting to be read right now.
    bool readable() {
        pollfd descriptor{_socket, POLLIN, 0};
        // A timeout of 0 polls without blocking; POLLIN is reported for pending bytes and for end
        // of stream, so false means the peer has neither sent nor closed.
        return poll(&descriptor, 1, 0) > 0;
    }

private:
    int _socket;
    bool _connected = false;
};

TEST(ScriptedHttpPeerConcurrency, SplitResponseArrivesWholeAndInOrderThenCloses) {
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    const std::string request = "GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The response is 43 bytes and its head ends at 38, so the splits give five pieces: "H",
    // "TTP/1.1 ", the rest of the status line, the header block, and "hello". The client must join
    // them in order.
    ScriptedHttpPeer peer({respondWith(response, {1, 9, 17, 38}, true)});
    ASSERT_NE(peer.port(), 0);
    Client client(peer);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.sendAll(request));
    std::string bytes;
    EXPECT_TRUE(client.readToEnd(bytes));
    EXPECT_EQ(bytes, response);
    // The peer's records are final only once its script has ended, so this comes before received
    // and requestHeads.
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.received(0), request);
    EXPECT_EQ(peer.requestHeads(0), std::vector<std::string>{request});
}

TEST(ScriptedHttpPeerConcurrency, FramesPipelinedRequestsByContentLengthAndChunkedCoding) {
    // Each body holds an empty line, so a request framed wrongly shifts the heads that follow.
    const std::string lengthHead = "POST /1 HTTP/1.1\r\ncontent-length:  6 \r\n\r\n";
    // The last coding is chunked, in mixed case, behind another coding, so framing must look at
    // the last coding without regard to case. The length header above likewise uses lower case and
    // padded spaces around 6.
    const std::string chunkedHead = "POST /2 HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n";
    // The first chunk's 4 data bytes are "ab\r\n", so its data, followed by the chunk's own CRLF,
    // forms an empty line. The body also carries a chunk extension and a trailer before its final
    // empty line.
    const std::string chunkedBody = "4;name=value\r\nab\r\n\r\n1\r\nc\r\n0\r\nTrailer: x\r\n\r\n";
    const std::string plainHead = "GET /3 HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::string requests = lengthHead + "x\r\n\r\ny" + chunkedHead + chunkedBody + plainHead;
    ScriptedHttpPeer peer(
        {{PeerAction::awaitRequest(), PeerAction::send("1"), PeerAction::awaitRequest(),
          PeerAction::send("2"), PeerAction::awaitRequest(), PeerAction::send("3"), PeerAction::close()}});
    Client client(peer);
    ASSERT_TRUE(client.connected());
    // All three requests go out in one write, so each awaitRequest must take exactly one request
    // and leave the rest for the next.
    ASSERT_TRUE(client.sendAll(requests));
    std::string bytes;
    EXPECT_TRUE(client.readToEnd(bytes));
    EXPECT_EQ(bytes, "123");
    ASSERT_TRUE(peer.waitDone());
    // received keeps the bodies, while requestHeads holds only the heads.
    EXPECT_EQ(peer.received(0), requests);
    EXPECT_EQ(peer.requestHeads(0), (std::vector<std::string>{lengthHead, chunkedHead, plainHead}));
}

TEST(ScriptedHttpPeerConcurrency, ConnectionsTakeScriptsInOrderKeepOpenWithoutCloseAndExtrasAreClosed) {
    const std::string firstRequest = "GET /first HTTP/1.1\r\n\r\n";
    const std::string secondRequest = "GET /second HTTP/1.1\r\n\r\n";
    ScriptedHttpPeer peer({respondWith("first"), respondWith("second", {}, true)});
    Client first(peer);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(first.sendAll(firstRequest));
    // Reading "first" before the second connect shows the first connection already got the first
    // script.
    EXPECT_EQ(first.read(5), "first");
    Client second(peer);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(second.sendAll(secondRequest));
    std::string bytes;
    EXPECT_TRUE(second.readToEnd(bytes));
    EXPECT_EQ(bytes, "second");
    ASSERT_TRUE(peer.waitDone());
    EXPECT_FALSE(first.readable());  // its script ended without Close: no end of stream

    // This third connection is beyond the two scripts, so it is accepted and closed at once:
    // readToEnd sees an end of stream with no bytes, and nothing is recorded for index 2.
    Client extra(peer);
    ASSERT_TRUE(extra.connected());
    bytes.clear();
    EXPECT_TRUE(extra.readToEnd(bytes));
    EXPECT_EQ(bytes, "");

    EXPECT_EQ(peer.received(0), firstRequest);
    EXPECT_EQ(peer.received(1), secondRequest);
    EXPECT_EQ(peer.received(2), "");
    EXPECT_EQ(peer.requestHeads(1), std::vector<std::string>{secondRequest});
    EXPECT_TRUE(peer.requestHeads(2).empty());
}

TEST(ScriptedHttpPeerConcurrency, WaitEndedAnswersOnceThatManyScriptsEndedWhileOthersStillRun) {
    // The first script blocks for a request that is not sent yet, while the second ends right
    // after its send.
    ScriptedHttpPeer peer({{PeerAction::awaitRequest()}, {PeerAction::send("sent")}});
    Client awaiting(peer);
    ASSERT_TRUE(awaiting.connected());
    Client served(peer);
    ASSERT_TRUE(served.connected());
    EXPECT_EQ(served.read(4), "sent");
    EXPECT_TRUE(peer.waitEnded(1)) << "the second script ended";
    ASSERT_TRUE(awaiting.sendAll("GET / HTTP/1.1\r\n\r\n"));
    // The request unblocks the first script, so both have now ended.
    EXPECT_TRUE(peer.waitEnded(2));
}

// A hold keeps its script until the test releases it, releases go to the holds in the order reached,
// and a test can wait for the holds reached and for the requests read.
TEST(ScriptedHttpPeerConcurrency, HoldsWaitForTheirReleaseAndRequestsCanBeWaitedFor) {
    const PeerScript script = {PeerAction::awaitRequest(), PeerAction::hold(), PeerAction::send("one"),
                               PeerAction::hold(), PeerAction::send("two")};
    ScriptedHttpPeer peer({script, script});
    Client first(peer);
    ASSERT_TRUE(first.connected());
    Client second(peer);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(first.sendAll("GET /a HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(second.sendAll("GET /b HTTP/1.1\r\n\r\n"));
    // The count is over all connections and matches on the request line's prefix. The trailing
    // space in "GET /b " matches only the second request.
    EXPECT_TRUE(peer.waitRequests("GET /", 2));
    EXPECT_TRUE(peer.waitRequests("GET /b ", 1));
    // Both connections stand at their first hold, and neither client has anything to read.
    ASSERT_TRUE(peer.waitHeld(2));
    EXPECT_FALSE(first.readable());
    EXPECT_FALSE(second.readable());

    // Two releases go to the two earliest unreleased holds, here one per connection.
    peer.release();
    peer.release();
    EXPECT_EQ(first.read(3), "one");
    EXPECT_EQ(second.read(3), "one");
    // The count includes holds already released, so 4 means both connections reached their second
    // hold.
    ASSERT_TRUE(peer.waitHeld(4));
    peer.release();
    peer.release();
    EXPECT_EQ(first.read(3), "two");
    EXPECT_EQ(second.read(3), "two");
    EXPECT_TRUE(peer.waitDone());
}

TEST(ScriptedHttpPeerConcurrency, ShutdownWriteEndsTheClientsStreamButStillReads) {
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    ScriptedHttpPeer peer(
        {{PeerAction::send("bye"), PeerAction::shutdownWrite(), PeerAction::awaitRequest()}});
    Client client(peer);
    ASSERT_TRUE(client.connected());
    std::string bytes;
    // After shutdownWrite the client sees an end of stream, yet the peer still reads the request
    // sent afterwards.
    EXPECT_TRUE(client.readToEnd(bytes));
    EXPECT_EQ(bytes, "bye");
    ASSERT_TRUE(client.sendAll(request));
    ASSERT_TRUE(peer.waitDone());
    EXPECT_EQ(peer.requestHeads(0), std::vector<std::string>{request});
}

TEST(ScriptedHttpPeerConcurrency, SendCutHoldsTheRestOfTheLastMessageBackUntilSendRest) {
    // The two messages total 11 bytes on the wire. A cut of 1 sends "first" plus "s"; -2 ends at
    // 11 - 2 = 9; 0 sends the earlier messages only; 99 lies past the end, so everything goes at
    // once and SendRest writes nothing.
    const struct {
        std::ptrdiff_t cut;
        std::string first;  // what the client reads before it sends
        std::string rest;
    } cases[] = {
        {1, "firsts", "econd"},
        {-2, "firstseco", "nd"},
        {0, "first", "second"},
        {99, "firstsecond", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        ScriptedHttpPeer peer({{PeerAction::sendCut({"first", "second"}, c.cut), PeerAction::awaitBytes(1),
                                PeerAction::sendRest(), PeerAction::close()}});
        Client client(peer);
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(client.read(c.first.size()), c.first);
        EXPECT_FALSE(client.readable()) << "the rest came before the script went on";
        // The byte satisfies awaitBytes(1), which lets the script go on to SendRest and then
        // Close.
        ASSERT_TRUE(client.sendAll("x"));
        std::string rest;
        EXPECT_TRUE(client.readToEnd(rest));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(ScriptedHttpPeerConcurrency, ResetEndsTheConnectionAbortively) {
    ScriptedHttpPeer peer({{PeerAction::send("bye"), PeerAction::reset()}});
    Client client(peer);
    ASSERT_TRUE(client.connected());
    // Waiting for the script's end makes sure the reset happened before the client reads.
    ASSERT_TRUE(peer.waitDone());
    std::string bytes;
    EXPECT_FALSE(client.readToEnd(bytes)) << "an end of stream instead of a reset";
}

TEST(ScriptedHttpPeerConcurrency, DestructorStopsScriptsBlockedOnAConnectedClient) {
    struct Case {
        const char* name;
        PeerAction blocking;
    };
    const Case cases[] = {
        {"await a request that never completes", PeerAction::awaitRequest()},
        {"a long pause", PeerAction::pause(std::chrono::hours(1))},
        {"a send the client never reads", PeerAction::send(std::string(64 * 1024 * 1024, 'z'))},
        {"a hold never released", PeerAction::hold()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = std::make_unique<ScriptedHttpPeer>(
            std::vector<PeerScript>{{PeerAction::send("x"), c.blocking}, {PeerAction::awaitRequest()}});
        Client client(*peer);
        ASSERT_TRUE(client.connected());
        // Once "x" came, the script is at its blocking step or about to reach it.
        EXPECT_EQ(client.read(1), "x");
        // A partial request makes awaitRequest block in the middle of a head.
        ASSERT_TRUE(client.sendAll("GET / HT"));
        // The peer is destroyed while its client is still connected; the test passes only if this
        // returns.
        peer.reset();
    }
}

}  // namespace
}  // namespace peers
