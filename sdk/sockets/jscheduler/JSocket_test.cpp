/*
 * Exercises JSocket both on real loopback connections and on sockets that have no descriptor. The
 * areas covered are creation, connect and accept, reads and writes, line reading from the
 * read-ahead buffer, pushed filters, unread and pending input, options, and scheduler monitoring.
 * Tests compare result codes and the leading text of error results. Several tests attach a
 * recording I/O monitor to check which events it is told of, and in what order. The fixture
 * captures log output with debug logging on, so a test can count the debug messages a call leaves;
 * loopback helpers wait for bytes to arrive before non-blocking reads.
 */
#include "sockets/jscheduler/JSocket.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketFailure.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/jscheduler/testing/JRecordingIoMonitor.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"
#include "sockets/jscheduler/testing/JSocketTestPeer.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The exact debug message a read logs when it first meets the peer's end; the peer-close test
// expects it once, however often the end is read afterwards.
constexpr const char* kClosedByPeer =
    "QDResult sockets::jscheduler::JSocket::_rawReadImpl(uint8_t *, size_t, size_t &): Connection closed by "
    "peer "
    "(read 0 bytes)";

// Copies exactly count bytes, NUL bytes included, because the length is given rather than searched
// for.
std::string text(const uint8_t* bytes, uint64_t count) {
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

// A read of up to 64 bytes: the result's code and the bytes.
struct ReadOutcome {
    uint32_t code;
    std::string bytes;
    std::string text;  // the result's
};

ReadOutcome readSome(JSocket& socket, uint64_t length = 64) {
    // One byte longer than length, so even a read of 0 bytes gets a buffer with real storage.
    std::vector<uint8_t> buffer(length + 1);
    // Starts at 99 rather than 0, so a read that left got untouched would not look like a read of
    // nothing.
    uint64_t got = 99;
    const QDResult result = socket.read(buffer.data(), length, &got);
    // Pairs the result's code and text with exactly the got bytes the read placed.
    return {result.getCode(), text(buffer.data(), got), result.getText()};
}

QDResult writeText(JSocket& socket, const std::string& bytes, uint64_t* written) {
    return socket.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), written);
}

// A protocol layer that passes everything down and writes down what its reads returned.
class RecordingFilter : public JSocketFilter {
public:
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override {
        return getNext()->write(data, length, written);
    }
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override {
        QDResult result = getNext()->read(buffer, length, got);
        // Records the *got bytes the lower layer placed, even when its result is a timeout; a read
        // that got nothing records an empty string.
        reads.push_back(text(buffer, *got));
        return result;
    }
    QDResult flush() override { return getNext()->flush(); }
    QDResultCode hasPendingOutput() override { return getNext()->hasPendingOutput(); }
    bool hasPendingInput() override { return getNext()->hasPendingInput(); }

    std::vector<std::string> reads;
};

class JSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Asserted so that no test runs with a capture that could not see anything; debug logging
        // is switched on so debug-level messages reach the capture.
        ASSERT_TRUE(log.attach());
        QDLogger::setDebugEnabled(true);
    }
    void TearDown() override {
        // The debug switch is process-wide and set through a static call, so it is turned off
        // again before the capture detaches.
        QDLogger::setDebugEnabled(false);
        log.detach();
    }

    std::vector<std::string> messages(int32_t level) const { return log.messagesAt(level); }

    QDLogCapture log;
};

TEST_F(JSocketTest, NewSocketHasNoDescriptor) {
    JSocket socket;
    EXPECT_EQ(socket.getDescriptor(), -1);
    EXPECT_FALSE(socket.isStream());
    EXPECT_EQ(socket.getFlags(), 0u);
    EXPECT_EQ(socket.getOption(JSocket::eIoTimeout), 0);
    // Without a descriptor the available count is 0xFFFFFFFF, not 0.
    EXPECT_EQ(socket.getBytesAvailable(), 0xFFFFFFFFu);
    EXPECT_EQ(socket.getPeerAddress().getFamily(), 0);
    EXPECT_EQ(socket.hasPendingOutput(), QDStatus::eNo);
    EXPECT_EQ(socket.flush().getCode(), QDNetworkStatus::eFlushAll);

    // kNoWait only polls; with no descriptor the wait fails and its text carries the system's
    // EBADF message.
    const QDResult wait = socket.waitSocketReadable(JSocket::kNoWait);
    EXPECT_EQ(wait.getCode(), 2014u);
    EXPECT_THAT(wait.getText(), StartsWith("Bad file descriptor, err=9 in , jsocket.cpp:"));
    EXPECT_THAT(readSome(socket).code, 4000u);
    uint64_t written = 0;
    const QDResult write = writeText(socket, "x", &written);
    // A write without a descriptor reports a closed socket, 2010, while the read just above gave
    // 4000.
    EXPECT_EQ(write.getCode(), 2010u);
    EXPECT_THAT(write.getText(), StartsWith("Socket closed [Bad file descriptor, err=9] in , jsocket.cpp:"));
}

TEST_F(JSocketTest, CreateMakesANonBlockingDescriptorOnce) {
    JSocket socket;
    // Flags added before creation accumulate: 0x10 | 0x2 = 0x12, and creating the descriptor keeps
    // them.
    socket.addFlags(0x10);
    socket.addFlags(0x2);
    ASSERT_EQ(socket.createIPv4(true).getCode(), 2000u);
    EXPECT_GE(socket.getDescriptor(), 0);
    EXPECT_TRUE(socket.isStream());
    EXPECT_EQ(socket.getFlags(), 0x12u);
    // Creation sets O_NONBLOCK on the descriptor, which every read and write test below relies on,
    // and FD_CLOEXEC on its descriptor flags.
    EXPECT_NE(fcntl(socket.getDescriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(socket.getDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
    // A second create on a socket that already has a descriptor is refused with 2035 instead of
    // replacing the descriptor.
    EXPECT_EQ(socket.createIPv4(false).getCode(), 2035u);

    JSocket datagram;
    ASSERT_EQ(datagram.createIPv4(false).getCode(), 2000u);
    EXPECT_FALSE(datagram.isStream());
}

TEST_F(JSocketTest, FailedCreateTellsTheMonitor) {
    JSocket socket;
    const auto monitor = std::make_shared<JRecordingIoMonitor>();
    socket.setIoMonitor(monitor);
    // No address family the system supports, so the socket call fails and the result carries the
    // system's text for that.
    constexpr int kNoSuchFamily = 1000;
    const QDResult created = socket.create(kNoSuchFamily, true);
    EXPECT_EQ(created.getCode(), 4000u);
    EXPECT_THAT(created.getText(),
                StartsWith("Address family not supported by protocol, err=97 in , jsocket.cpp:"));
    EXPECT_EQ(socket.getDescriptor(), -1);
    // The monitor is told of the creation attempt even though it failed, and of nothing after it.
    EXPECT_THAT(monitor->events, ElementsAre("created"));
}

TEST_F(JSocketTest, ConnectAcceptAndTrafficAsTheMonitorSeesThem) {
    const JSocketPtr listener = JLoopback::listen();
    const JSocketAddress target = JLoopback::addressOf(*listener);
    JSocket client;
    const auto monitor = std::make_shared<JRecordingIoMonitor>();
    client.setIoMonitor(monitor);
    ASSERT_EQ(client.createIPv4(true).getCode(), 2000u);
    // kLoopbackPatienceMs bounds how long connect waits for the non-blocking connect to complete.
    ASSERT_EQ(client.connect(target, kLoopbackPatienceMs).getCode(), 2000u);
    JSocket server;
    ASSERT_EQ(listener->accept(server).getCode(), 2000u);
    EXPECT_TRUE(server.isStream());
    // accept fills in the new socket's peer address, which must be the client's own local address.
    EXPECT_EQ(server.getPeerAddress().toString(), client.getLocalAddress().toString());
    EXPECT_EQ(client.getPeerAddress().toString(), target.toString());

    JLoopback::writeAll(client, "hello");
    JLoopback::writeAll(server, "world");
    JLoopback::waitForBytes(client, 5);
    EXPECT_EQ(client.getBytesAvailable(), 5u);
    EXPECT_EQ(readSome(client).bytes, "world");
    // Closing twice is harmless: after the first close the descriptor is -1, and the monitor hears
    // "closing" only once.
    client.close();
    client.close();
    EXPECT_EQ(client.getDescriptor(), -1);

    // In order: creation, the connect with its target, its completion, each transfer with its byte
    // count and bytes, and a single close.
    EXPECT_THAT(monitor->events,
                ElementsAre("created", std::string("connecting ") + target.toString().c_str(), "connected",
                            "written 5: hello", "read 5: world", "closing"));
}

TEST_F(JSocketTest, ConnectToNumericText) {
    const JSocketPtr listener = JLoopback::listen();
    const uint16_t port = JLoopback::addressOf(*listener).getPort();
    JSocket client;
    ASSERT_EQ(client.createIPv4(true).getCode(), 2000u);
    // Numeric text is parsed directly; no name lookup happens.
    ASSERT_EQ(client.connect("127.0.0.1", port, kLoopbackPatienceMs).getCode(), 2000u);

    // A host name, an empty string and a five-part dotted form are each refused with 2017 before
    // any connect is tried.
    for (const char* host : {"localhost", "", "127.0.0.1.5"}) {
        SCOPED_TRACE(host);
        JSocket other;
        ASSERT_EQ(other.createIPv4(true).getCode(), 2000u);
        const QDResult refused = other.connect(host, port, kLoopbackPatienceMs);
        EXPECT_EQ(refused.getCode(), 2017u);
        EXPECT_THAT(refused.getText(), StartsWith("Not a numeric host address in , jsocket.cpp:"));
    }
}

TEST_F(JSocketTest, RefusedConnectNamesTheConnectsOwnError) {
    const JRefusingPort refusing;
    JSocket client;
    ASSERT_EQ(client.createIPv4(true).getCode(), 2000u);
    const QDResult refused =
        client.connect(JSocketAddress(kLoopbackAddress, refusing.port), kLoopbackPatienceMs);
    EXPECT_EQ(refused.getCode(), 4002u);
    EXPECT_THAT(refused.getText(), HasSubstr("Connection refused, err=111"));
    // A refused connect is finished, not left pending.
    EXPECT_FALSE(client.isConnectPending());
}

TEST_F(JSocketTest, ConnectRefusedWithEinvalClosesTheDescriptor) {
    JSocket client;
    const auto monitor = std::make_shared<JRecordingIoMonitor>();
    client.setIoMonitor(monitor);
    if (client.createIPv6(true).getCode() != 2000u) {
        GTEST_SKIP() << "no IPv6 sockets here";
    }
    const int descriptor = client.getDescriptor();
    // An IPv4 address is too short for an IPv6 socket: the system answers EINVAL.
    const QDResult refused = client.connect(JSocketAddress(kLoopbackAddress, 80), kLoopbackPatienceMs);
    EXPECT_EQ(refused.getCode(), 4002u);
    EXPECT_THAT(refused.getText(), StartsWith("Invalid argument, err=22 in , jsocket.cpp:"));
    // The failed connect closes the descriptor and sets it to -1; fcntl on the old number then
    // fails with EBADF.
    EXPECT_EQ(client.getDescriptor(), -1);
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "closed, not leaked";
    EXPECT_EQ(errno, EBADF);
    // Creation and close only: no "connecting" event is recorded for a connect the system rejects
    // at once.
    EXPECT_THAT(monitor->events, ElementsAre("created", "closing"));
}

// With its accept queue full, a listener drops further connection requests, so their connects stay
// under way for as long as nobody accepts.
TEST_F(JSocketTest, ConnectToAFullBacklogTimesOutAndStaysPending) {
    // A backlog of 0 makes the accept queue fill after few connects. The loop keeps adding clients
    // until one connect does not finish within kShortWaitMs.
    const JSocketPtr listener = JLoopback::listen(0);
    const JSocketAddress target = JLoopback::addressOf(*listener);
    std::vector<std::unique_ptr<JSocket>> clients;
    QDResult connected;
    constexpr uint32_t kShortWaitMs = 100;
    do {
        // Bounds the loop so that a system that keeps completing connects fails the test instead
        // of looping forever.
        ASSERT_LT(clients.size(), 16u) << "the backlog never filled";
        clients.push_back(std::make_unique<JSocket>());
        ASSERT_EQ(clients.back()->createIPv4(true).getCode(), 2000u);
        connected = clients.back()->connect(target, kShortWaitMs);
    } while (connected.getCode() == 2000u);

    EXPECT_EQ(connected.getCode(), 2024u);
    EXPECT_THAT(connected.getText(), StartsWith("connect timed out in , jsocket.cpp:"));
    JSocket& pending = *clients.back();
    EXPECT_TRUE(pending.isConnectPending());
    // A zero wait on the still pending connect times out again with 2024.
    EXPECT_EQ(pending.waitConnected(JSocket::kNoWait).getCode(), 2024u);
    // After this check the socket no longer reports a pending connect.
    pending.checkPendingConnect();
    EXPECT_FALSE(pending.isConnectPending());
}

TEST_F(JSocketTest, DescriptorZeroIsADescriptor) {
    const JLoopbackPair pair = JLoopback::connect();
    // Saves standard input, moves the client's connection onto descriptor 0 and makes the socket
    // use 0. Code that took 0 for "no descriptor" would then fail the reads and writes below.
    const int input = dup(0);
    ASSERT_GE(input, 0);
    ASSERT_EQ(dup2(pair.client->getDescriptor(), 0), 0);
    ::close(pair.client->getDescriptor());
    JSocketTestPeer::moveDescriptor(*pair.client, 0);

    JLoopback::writeAll(*pair.server, "in");
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    EXPECT_EQ(readSome(*pair.client).bytes, "in");
    uint64_t written = 0;
    EXPECT_EQ(writeText(*pair.client, "out", &written).getCode(), 2000u);
    JLoopback::waitForBytes(*pair.server, 3);
    EXPECT_EQ(readSome(*pair.server).bytes, "out");

    pair.client->close();
    // Puts the saved standard input back on 0 for the rest of the process.
    ASSERT_EQ(dup2(input, 0), 0);
    ::close(input);
}

TEST_F(JSocketTest, ReadWithNothingPendingAnswers2024) {
    const JLoopbackPair pair = JLoopback::connect();
    const ReadOutcome outcome = readSome(*pair.client);
    EXPECT_EQ(outcome.code, 2024u);
    EXPECT_EQ(outcome.bytes, "");
    EXPECT_EQ(pair.client->waitSocketReadable(JSocket::kNoWait).getCode(), 2024u);
    EXPECT_EQ(pair.client->waitReadable(JSocket::kNoWait).getCode(), 2024u);
    // (uint32_t)-5 is a very large timeout, yet the idle wait still comes back with 2024 rather
    // than hanging the test.
    EXPECT_EQ(pair.client->waitSocketReadable(static_cast<uint32_t>(-5)).getCode(), 2024u);
    EXPECT_EQ(pair.client->waitSocketReadable(20).getCode(), 2024u);
    // An idle connection has send room, so it is writable at once.
    EXPECT_EQ(pair.client->waitWritable(JSocket::kNoWait).getCode(), 2000u);
}

TEST_F(JSocketTest, PeerCloseIsReadOnceThenWithoutASystemCall) {
    const JLoopbackPair pair = JLoopback::connect();
    JLoopback::writeAll(*pair.server, "last");
    pair.server->close();
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);

    // The bytes sent before the close come first; the following read meets the end, answers 2014,
    // and logs kClosedByPeer once.
    EXPECT_EQ(readSome(*pair.client).bytes, "last");
    EXPECT_EQ(readSome(*pair.client).code, 2014u);
    EXPECT_THAT(messages(QDLogLevel::eDebug), ElementsAre(kClosedByPeer));

    // A receive on this descriptor now would fail: the answer comes from the socket's own mark.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nothing, 0);
    // Puts a read-only /dev/null on the socket's descriptor number. A receive there would fail, so
    // further 2014 answers can only come from the socket's remembered end of stream.
    ASSERT_EQ(dup2(nothing, pair.client->getDescriptor()), pair.client->getDescriptor());
    ::close(nothing);
    EXPECT_EQ(readSome(*pair.client).code, 2014u);
    EXPECT_EQ(readSome(*pair.client).code, 2014u);
    // Still one debug message: answering the end again logs nothing new.
    EXPECT_EQ(messages(QDLogLevel::eDebug).size(), 1u);
}

// A layer above the terminal filter may ask it for nothing; that is no end of stream.
TEST_F(JSocketTest, ReadOfNothingLeavesPendingBytesAlone) {
    const JLoopbackPair pair = JLoopback::connect();
    const auto filter = std::make_shared<RecordingFilter>();
    pair.client->pushFilter(filter);
    JLoopback::writeAll(*pair.server, "abc");
    pair.server->close();
    JLoopback::waitForBytes(*pair.client, 3);

    uint8_t buffer[8] = {};
    uint64_t got = 99;
    // A read of 0 bytes, through the filter or through the socket, gives 2000 with nothing placed,
    // although the peer has closed. It leaves the 3 waiting bytes untouched.
    EXPECT_EQ(filter->read(buffer, 0, &got).getCode(), 2000u);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(pair.client->read(buffer, 0, &got).getCode(), 2000u);
    EXPECT_EQ(readSome(*pair.client).bytes, "abc");
    // Only once those bytes are read does the end show as 2014.
    EXPECT_EQ(readSome(*pair.client).code, 2014u);
}

TEST_F(JSocketTest, EmptyDatagramIsNoEndOfStream) {
    JSocket first;
    JSocket second;
    ASSERT_EQ(first.createIPv4(false).getCode(), 2000u);
    ASSERT_EQ(second.createIPv4(false).getCode(), 2000u);
    ASSERT_EQ(first.bind("127.0.0.1", 0).getCode(), 2000u);
    ASSERT_EQ(second.bind("127.0.0.1", 0).getCode(), 2000u);
    // -1 makes I/O on this socket never wait, as the options test reads back.
    second.setOption(JSocket::eIoTimeout, -1);
    ASSERT_EQ(first.connect(second.getLocalAddress(), kLoopbackPatienceMs).getCode(), 2000u);
    // A zero-length datagram is queued ahead of "x". On a datagram socket a receive of 0 bytes is
    // a real message, not the peer's end.
    ASSERT_EQ(send(first.getDescriptor(), "", 0, 0), 0);
    ASSERT_EQ(send(first.getDescriptor(), "x", 1, 0), 1);
    ASSERT_EQ(second.waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);

    const ReadOutcome empty = readSome(second);
    EXPECT_EQ(empty.code, 2000u);
    EXPECT_EQ(empty.bytes, "");
    ASSERT_EQ(second.waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    EXPECT_EQ(readSome(second).bytes, "x");
}

TEST_F(JSocketTest, ReadHandsOutReadAheadBytesFirst) {
    for (const bool more : {true, false}) {
        SCOPED_TRACE(more ? "the chain has more" : "the chain has nothing");
        const JLoopbackPair pair = JLoopback::connect();
        JLoopback::writeAll(*pair.server, "line\r\nabcd");
        JLoopback::waitForBytes(*pair.client, 10);
        uint8_t line[16];
        uint64_t consumed = 0;
        // readLine receives all 10 bytes, returns "line" and keeps "abcd" read ahead.
        // getBytesAvailable counts those 4, and waitReadable answers at once because of them.
        ASSERT_EQ(pair.client->readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
        EXPECT_EQ(pair.client->getBytesAvailable(), 4u);
        EXPECT_EQ(pair.client->waitReadable(JSocket::kNoWait).getCode(), 2000u);
        if (more) {
            JLoopback::writeAll(*pair.server, "efg");
            JLoopback::waitForBytes(*pair.client, 7);
        }
        // Asking for 10 hands out the 4 held bytes first, then fills on from the descriptor when
        // "efg" is waiting: "abcdefg", otherwise just "abcd".
        const ReadOutcome outcome = readSome(*pair.client, 10);
        EXPECT_EQ(outcome.code, 2000u);
        EXPECT_EQ(outcome.bytes, more ? "abcdefg" : "abcd");
    }
}

// The check before handing a kept connection on asks the system every time; the one made right
// after a receive, before a readability watch takes over, trusts a receive that came up short. Both
// count what the socket and its filters hold, and the system's answer counts the peer's end and a
// reset, which hold no byte.
TEST_F(JSocketTest, UnreadBytesAreThoseReadAheadHeldByAFilterOrByTheSystem) {
    // A filter that holds the start of a packet, as a TLS layer holds a record partly received.
    class PartialFilter : public RecordingFilter {
    public:
        // Always claims a partial packet, so both unread checks must say true whatever the
        // descriptor holds.
        bool hasPartialInput() override { return true; }
    };
    const auto readLineOf = [](JSocket& socket) {
        uint8_t line[16];
        uint64_t consumed = 0;
        ASSERT_EQ(socket.readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
    };
    // Reads everything sent so far, the last receive coming up short.
    const auto drain = [](const JLoopbackPair& pair, const std::string& sent) {
        JLoopback::writeAll(*pair.server, sent);
        JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(sent.size()));
        EXPECT_EQ(readSome(*pair.client, 64).bytes, sent);
    };
    const auto awaitReadable = [](JSocket& socket) {
        ASSERT_EQ(socket.waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    };
    struct Case {
        const char* what;
        // Prepares one state of the client side of a fresh loopback pair before both checks are
        // asked.
        std::function<void(const JLoopbackPair&)> setUp;
        bool unread;             // hasUnreadBytes
        bool unreadBeforeWatch;  // hasUnreadBytesBeforeWatch
    };
    const Case cases[] = {
        {"nothing sent", [](const JLoopbackPair&) {}, false, false},
        {"bytes the system holds",
         [](const JLoopbackPair& pair) {
             JLoopback::writeAll(*pair.server, "abcdef");
             JLoopback::waitForBytes(*pair.client, 6);
         },
         true, true},
        {"bytes left with the system by a receive that got all it asked for",
         [](const JLoopbackPair& pair) {
             JLoopback::writeAll(*pair.server, "abcdef");
             JLoopback::waitForBytes(*pair.client, 6);
             EXPECT_EQ(readSome(*pair.client, 4).bytes, "abcd");
         },
         true, true},
        {"everything read", [&](const JLoopbackPair& pair) { drain(pair, "abcdef"); }, false, false},
        {"bytes that came after a short receive",
         [&](const JLoopbackPair& pair) {
             drain(pair, "abcdef");
             // Bytes arriving after the short receive: the direct check asks the system and sees
             // them, while the before-watch check trusts the short receive and says false.
             JLoopback::writeAll(*pair.server, "late");
             JLoopback::waitForBytes(*pair.client, 4);
         },
         true, false},
        {"the peer's end after a short receive",
         [&](const JLoopbackPair& pair) {
             drain(pair, "abcdef");
             // The peer's end holds no byte, yet the system's answer counts it for hasUnreadBytes;
             // the before-watch check does not ask.
             pair.server->shutdown(SHUT_WR);
             awaitReadable(*pair.client);
         },
         true, false},
        {"a reset after a short receive",
         [&](const JLoopbackPair& pair) {
             drain(pair, "abcdef");
             // Linger 0 makes the close send a reset instead of an orderly end.
             pair.server->setOption(JSocket::eLinger, 0);
             pair.server->close();
             awaitReadable(*pair.client);
         },
         true, false},
        {"bytes a line read left read ahead",
         [&](const JLoopbackPair& pair) {
             JLoopback::writeAll(*pair.server, "line\r\nabcd");
             JLoopback::waitForBytes(*pair.client, 10);
             // The line read leaves "abcd" read ahead, so both checks say true without needing the
             // system.
             readLineOf(*pair.client);
         },
         true, true},
        {"those bytes in the buffering layer below a filter pushed since",
         [&](const JLoopbackPair& pair) {
             JLoopback::writeAll(*pair.server, "line\r\nabcd");
             JLoopback::waitForBytes(*pair.client, 10);
             readLineOf(*pair.client);
             // A filter pushed after the line read sits above a buffering layer that holds "abcd",
             // which both checks still count.
             pair.client->pushFilter(std::make_shared<RecordingFilter>());
         },
         true, true},
        {"the start of a packet a filter holds",
         [&](const JLoopbackPair& pair) {
             drain(pair, "abcdef");
             pair.client->pushFilter(std::make_shared<PartialFilter>());
         },
         true, true},
        {"the end of the stream, read",
         [&](const JLoopbackPair& pair) {
             drain(pair, "abcdef");
             pair.server->close();
             awaitReadable(*pair.client);
             // Once the end has been read, both checks say true even after the short receive.
             EXPECT_EQ(readSome(*pair.client).code, 2014u);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JLoopbackPair pair = JLoopback::connect();
        c.setUp(pair);
        EXPECT_EQ(pair.client->hasUnreadBytes(), c.unread);
        EXPECT_EQ(pair.client->hasUnreadBytesBeforeWatch(), c.unreadBeforeWatch);
    }
    // Without a descriptor both checks answer true rather than claiming the connection is drained.
    JSocket unconnected;
    EXPECT_TRUE(unconnected.hasUnreadBytes()) << "without a descriptor nobody can tell";
    EXPECT_TRUE(unconnected.hasUnreadBytesBeforeWatch());
}

TEST_F(JSocketTest, ReadLineCases) {
    struct Call {
        uint32_t code;
        std::string text;
        uint64_t consumed;
        bool peerClosed;
    };
    struct Case {
        const char* name;
        std::string input;
        bool close;
        uint64_t size;
        std::vector<Call> calls;
    };
    // 5000 bytes with no line end, longer than the 4096-byte read-ahead. The first call fills the
    // buffer and consumes 4096 bytes; the next consumes the remaining 904, then "\r\n" (2) and
    // "next\r\n" (6), 912 in all.
    const std::string longLine(5000, 'a');
    // 4095 bytes plus "\r" exactly fill the 4096-byte read-ahead with its line feed not yet
    // received. The whole 4096 are consumed as an over-long line, and the later "\n" ends an empty
    // remainder.
    const std::string fullBuffer = std::string(4095, 'b') + "\r";
    // Each call lists code, placed text, bytes consumed and peerClosed. With a buffer of 8,
    // "0123456789\r\n" places 7 bytes plus NUL ("0123456") and consumes all 12 with 2033.
    // "HTTP/1.1 200 OK\r\n" places 15 and consumes 17.
    const Case cases[] = {
        {"status line", "HTTP/1.1 200 OK\r\nX", false, 64, {{2000, "HTTP/1.1 200 OK", 17, false}}},
        {"lone line feed", "\nX", false, 64, {{2000, "", 1, false}}},
        {"empty line", "\r\n", false, 64, {{2000, "", 2, false}, {2024, "", 0, false}}},
        {"lines one by one",
         "a\r\nbb\ncc\r\n",
         false,
         64,
         {{2000, "a", 3, false}, {2000, "bb", 3, false}, {2000, "cc", 4, false}}},
        {"line not yet whole", "abc", false, 64, {{2024, "", 0, false}, {2024, "", 0, false}}},
        {"peer closed after an unterminated line",
         "abc",
         true,
         64,
         {{2000, "abc", 3, true}, {2014, "", 0, true}}},
        {"peer closed at once", "", true, 64, {{2014, "", 0, true}}},
        {"text exactly fills the buffer", "1234567\r\n", false, 8, {{2000, "1234567", 9, false}}},
        {"line longer than the buffer is consumed whole",
         "0123456789\r\nnext\r\n",
         false,
         8,
         {{2033, "0123456", 12, false}, {2000, "next", 6, false}}},
        {"read-ahead full without line feed",
         fullBuffer + "\nnext\r\n",
         false,
         4096,
         {{2033, std::string(4095, 'b'), 4096, false}, {2000, "next", 7, false}}},
        {"line longer than the read-ahead buffer",
         longLine + "\r\nnext\r\n",
         false,
         4095,
         {{2033, std::string(4094, 'a'), 4096, false}, {2000, "next", 5000 - 4096 + 2 + 6, false}}},
        {"peer closed inside a line too long",
         longLine,
         true,
         4095,
         {{2033, std::string(4094, 'a'), 4096, false}, {2014, "", 904, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JLoopbackPair pair = JLoopback::connect();
        if (!c.input.empty()) {
            JLoopback::writeAll(*pair.server, c.input);
        }
        if (c.close) {
            pair.server->close();
            ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
        }
        // Waits for all input even when the peer has closed, so each readLine sees every byte
        // sent.
        JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(c.input.size()));
        for (size_t index = 0; index < c.calls.size(); ++index) {
            SCOPED_TRACE(index);
            const Call& expected = c.calls[index];
            // The buffer is prefilled with 0xEE and peerClosed starts opposite to the expectation,
            // so a call that wrote neither fails. The text comparison also needs readLine to end
            // what it placed with NUL.
            std::vector<uint8_t> buffer(c.size, 0xEE);
            uint64_t consumed = 99;
            bool peerClosed = !expected.peerClosed;
            const QDResult result = pair.client->readLine(buffer.data(), c.size, &consumed, &peerClosed);
            EXPECT_EQ(result.getCode(), expected.code) << result.getText();
            EXPECT_EQ(reinterpret_cast<const char*>(buffer.data()), expected.text);
            EXPECT_EQ(consumed, expected.consumed);
            EXPECT_EQ(peerClosed, expected.peerClosed);
        }
    }
}

TEST_F(JSocketTest, ReadLineRefusesAnEmptyBuffer) {
    JSocket socket;
    uint8_t buffer[1];
    uint64_t consumed = 0;
    // A size of 0 leaves no room even for the terminating NUL, so the parameter check fails.
    const QDResult refused = socket.readLine(buffer, 0, &consumed, nullptr);
    EXPECT_EQ(refused.getCode(), 2005u);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"size > 0\" failed at , jsocket.cpp:"));
}

TEST_F(JSocketTest, TooLongLineNamesTheLimit) {
    const JLoopbackPair pair = JLoopback::connect();
    JLoopback::writeAll(*pair.server, "0123456789\n");
    JLoopback::waitForBytes(*pair.client, 11);
    uint8_t buffer[4];
    uint64_t consumed = 0;
    const QDResult tooLong = pair.client->readLine(buffer, sizeof buffer, &consumed, nullptr);
    EXPECT_EQ(tooLong.getCode(), 2033u);
    // The limit named is the buffer size minus one, 4 - 1 = 3 text bytes beside the NUL.
    EXPECT_THAT(tooLong.getText(), StartsWith("Line longer than 3 bytes in , jsocket.cpp:"));
}

TEST_F(JSocketTest, ReadLineCountsNulBytesInTheLength) {
    const JLoopbackPair pair = JLoopback::connect();
    // 18 bytes: "a\0b\r\n" (5), "\r\n" (2) and "0123456789\n" (11). The explicit length keeps the
    // NUL and everything after it.
    JLoopback::writeAll(*pair.server, std::string("a\0b\r\n\r\n0123456789\n", 18));
    JLoopback::waitForBytes(*pair.client, 18);
    const struct {
        const char* name;
        uint64_t consumed;
        uint64_t length;
        uint32_t code;
    } calls[] = {
        {"NUL inside", 5, 3, 2000u},
        {"empty", 2, 0, 2000u},
        {"too long: the bytes placed", 11, 3, 2033u},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[4];
        uint64_t consumed = 0;
        uint64_t length = 99;
        // The optional length reports bytes placed: 3 for "a\0b", where a NUL-terminated reading
        // would stop at 1. For the too-long line it reports 3 placed while all 11 bytes are
        // consumed.
        EXPECT_EQ(pair.client->readLine(buffer, sizeof buffer, &consumed, nullptr, &length).getCode(),
                  c.code);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(length, c.length);
    }
}

// takeLine finds and consumes lines as readLine does, but leaves their text in the read-ahead buffer:
// the bytes after a line's text (its line end, the next line) stay as they came.
TEST_F(JSocketTest, TakeLineLeavesTheTextWhereItLies) {
    const JLoopbackPair pair = JLoopback::connect();
    // With a limit of 5: "ab\r\n" consumes 4, "cd\n" 3, "\n" 1. "0123456789\r\n" is too long, 2033
    // with "01234" and 12 consumed. "next\r\n" consumes 6, and "rest" comes out at the peer's end
    // with 4, then 2014.
    const std::string input = "ab\r\ncd\n\n0123456789\r\nnext\r\nrest";
    JLoopback::writeAll(*pair.server, input);
    pair.server->close();
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(input.size()));
    const struct {
        uint32_t code;
        const char* text;
        const char* after;  // the bytes that follow text in the buffer
        uint64_t consumed;
        bool peerClosed;
    } calls[] = {
        {2000, "ab", "\r\ncd", 4, false},
        {2000, "cd", "\n\n", 3, false},
        {2000, "", "\n0", 1, false},
        {2033, "01234", "56789", 12, false},
        {2000, "next", "\r\nrest", 6, false},
        {2000, "rest", "", 4, true},
        {2014, "", "", 0, true},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.text);
        const uint8_t* text = nullptr;
        uint64_t length = 99;
        uint64_t consumed = 99;
        bool peerClosed = !c.peerClosed;
        // text points into the read-ahead buffer, so the bytes following the line can be checked
        // in place right after it.
        const QDResult result = pair.client->takeLine(5, text, length, consumed, &peerClosed);
        EXPECT_EQ(result.getCode(), c.code) << result.getText();
        ASSERT_NE(text, nullptr);
        const std::string after(c.after);
        // Compares the line and the expected bytes after it in one span, showing that line ends
        // and following lines were not overwritten.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length + after.size()), c.text + after);
        EXPECT_EQ(length, std::strlen(c.text));
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(peerClosed, c.peerClosed);
    }
}

TEST_F(JSocketTest, PushedFilterReadsTheBytesReadAheadFirst) {
    const JLoopbackPair pair = JLoopback::connect();
    JLoopback::writeAll(*pair.server, "HTTP/1.1 101 Switching Protocols\r\n\r\nabcd");
    JLoopback::waitForBytes(*pair.client, 40);
    uint8_t line[64];
    uint64_t consumed = 0;
    // The status line (34 bytes with "\r\n") and the empty line (2) consume 36 of the 40 received,
    // leaving "abcd" read ahead.
    ASSERT_EQ(pair.client->readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
    ASSERT_EQ(pair.client->readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
    ASSERT_EQ(consumed, 2u);

    const auto filter = std::make_shared<RecordingFilter>();
    // Pushed while bytes are read ahead, the filter reads those first and then new bytes from the
    // descriptor. Its third read records "" for the 2024 answer.
    pair.client->pushFilter(filter);
    JLoopback::writeAll(*pair.server, "efg");
    JLoopback::waitForBytes(*pair.client, 3);
    EXPECT_EQ(readSome(*pair.client).bytes, "abcd");
    EXPECT_EQ(readSome(*pair.client).bytes, "efg");
    EXPECT_EQ(readSome(*pair.client).code, 2024u);
    EXPECT_THAT(filter->reads, ElementsAre("abcd", "efg", ""));

    uint64_t written = 0;
    ASSERT_EQ(writeText(*pair.client, "up", &written).getCode(), 2000u);
    EXPECT_EQ(written, 2u);
    JLoopback::waitForBytes(*pair.server, 2);
    EXPECT_EQ(readSome(*pair.server).bytes, "up");
    // Writes pass straight down to the terminal filter, so nothing is held: eNo pending and
    // eFlushAll on flush.
    EXPECT_EQ(pair.client->hasPendingOutput(), QDStatus::eNo);
    EXPECT_EQ(pair.client->flush().getCode(), QDNetworkStatus::eFlushAll);
}

// Pending input is what a read answers without new bytes at the descriptor, whose readiness the
// scheduler reports instead.
TEST_F(JSocketTest, PendingInputIsWhatAReadAnswersWithoutTheDescriptor) {
    const JLoopbackPair pair = JLoopback::connect();
    EXPECT_FALSE(pair.client->hasPendingInput()) << "nothing sent";
    JLoopback::writeAll(*pair.server, "line\nrest");
    JLoopback::waitForBytes(*pair.client, 9);
    EXPECT_FALSE(pair.client->hasPendingInput()) << "bytes at the descriptor make it readable";
    uint8_t line[64];
    uint64_t consumed = 0;
    ASSERT_EQ(pair.client->readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
    EXPECT_TRUE(pair.client->hasPendingInput()) << "the line reader holds the rest";

    // Pushed now, the filter sits above a buffering layer that holds the rest.
    pair.client->pushFilter(std::make_shared<RecordingFilter>());
    EXPECT_TRUE(pair.client->hasPendingInput()) << "the buffering layer holds the rest";
    EXPECT_EQ(readSome(*pair.client).bytes, "rest");
    EXPECT_FALSE(pair.client->hasPendingInput()) << "everything read";

    pair.server->close();
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    EXPECT_EQ(readSome(*pair.client).code, 2014u);
    EXPECT_TRUE(pair.client->hasPendingInput()) << "the end is answered again";
    pair.client->close();
    EXPECT_TRUE(pair.client->hasPendingInput()) << "a read without descriptor fails at once";
}

TEST_F(JSocketTest, UnknownFilterIsReadAtOnce) {
    class SilentFilter : public RecordingFilter {
    public:
        // Falls back to the base class's answer, which the test expects to be true for a filter
        // that does not report what it holds.
        bool hasPendingInput() override { return JSocketFilter::hasPendingInput(); }
    };
    const JLoopbackPair pair = JLoopback::connect();
    pair.client->pushFilter(std::make_shared<SilentFilter>());
    EXPECT_TRUE(pair.client->hasPendingInput()) << "a filter that does not tell may hold bytes";
}

TEST_F(JSocketTest, FilterPushedWithNothingReadAheadSitsOnTheTop) {
    const JLoopbackPair pair = JLoopback::connect();
    const auto filter = std::make_shared<RecordingFilter>();
    // Pushed before anything was read ahead, the filter sits directly on top, so readLine's own
    // receive passes through it as one read of all 9 bytes.
    pair.client->pushFilter(filter);
    JLoopback::writeAll(*pair.server, "line\nrest");
    JLoopback::waitForBytes(*pair.client, 9);
    uint8_t line[64];
    uint64_t consumed = 0;
    ASSERT_EQ(pair.client->readLine(line, sizeof line, &consumed, nullptr).getCode(), 2000u);
    EXPECT_THAT(filter->reads, ElementsAre("line\nrest")) << "the line reader reads through the filter";
}

TEST_F(JSocketTest, WriteOfNothingAnswers2024) {
    const JLoopbackPair pair = JLoopback::connect();
    uint64_t written = 99;
    // An empty write answers 2024, the same as a full send buffer, with 0 written.
    EXPECT_EQ(writeText(*pair.client, "", &written).getCode(), 2024u);
    EXPECT_EQ(written, 0u);
}

TEST_F(JSocketTest, NonBlockingWriteTakesWhatFits) {
    const JLoopbackPair pair = JLoopback::connect();
    // Small send and peer receive buffers make the 4 MiB write only partly fit. The loop then
    // repeats writes until the buffers take nothing.
    pair.client->setOption(JSocket::eSendBuffer, 4096);
    const int small = 4096;
    ASSERT_EQ(setsockopt(pair.server->getDescriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);

    const std::string big(4 << 20, 'z');
    uint64_t written = 0;
    ASSERT_EQ(writeText(*pair.client, big, &written).getCode(), 2000u);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());

    QDResult more;
    do {
        more = writeText(*pair.client, big, &written);
    } while (more.getCode() == 2000u);
    EXPECT_EQ(more.getCode(), 2024u) << "a full buffer takes nothing";
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(more.isTextEmpty());
    // With the buffers full the socket is not writable either.
    EXPECT_EQ(pair.client->waitWritable(JSocket::kNoWait).getCode(), 2024u);
}

TEST_F(JSocketTest, WriteAfterResetFailsWithoutSignal) {
    struct sigaction previous {};
    struct sigaction counting {};
    // static so the captureless lambda can reach it and still convert to the plain function
    // pointer sa_handler needs.
    static int signals = 0;
    signals = 0;
    counting.sa_handler = [](int) { ++signals; };
    // Counts SIGPIPE instead of letting it end the process; the test expects the writes to a reset
    // connection raise none.
    ASSERT_EQ(sigaction(SIGPIPE, &counting, &previous), 0);

    const JLoopbackPair pair = JLoopback::connect();
    const auto monitor = std::make_shared<JRecordingIoMonitor>();
    pair.client->setIoMonitor(monitor);
    // Linger 0 makes the close send a reset.
    pair.server->setOption(JSocket::eLinger, 0);
    pair.server->close();
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);

    uint64_t written = 99;
    const QDResult reset = writeText(*pair.client, "x", &written);
    // The first write meets ECONNRESET and answers 2028 with nothing written; the second then
    // meets EPIPE and answers 2010.
    EXPECT_EQ(reset.getCode(), 2028u);
    EXPECT_THAT(reset.getText(), StartsWith("Connection reset by peer in , jsocket.cpp:"));
    EXPECT_EQ(written, 0u);
    const QDResult broken = writeText(*pair.client, "x", &written);
    EXPECT_EQ(broken.getCode(), 2010u);
    EXPECT_THAT(broken.getText(), StartsWith("Socket write failed [Broken pipe, err=32] in , jsocket.cpp:"));
    // The monitor receives each errno number, 104 then 32, and keeps the text of the last error.
    EXPECT_THAT(monitor->events, ElementsAre("write error 104", "write error 32"));
    EXPECT_EQ(monitor->lastErrorText, socketErrorText(EPIPE).c_str());

    ASSERT_EQ(sigaction(SIGPIPE, &previous, nullptr), 0);
    EXPECT_EQ(signals, 0);
}

TEST_F(JSocketTest, ReadAfterResetTellsTheMonitor) {
    const JLoopbackPair pair = JLoopback::connect();
    const auto monitor = std::make_shared<JRecordingIoMonitor>();
    pair.client->setIoMonitor(monitor);
    pair.server->setOption(JSocket::eLinger, 0);
    pair.server->close();
    ASSERT_EQ(pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);

    const ReadOutcome reset = readSome(*pair.client);
    // A read meeting the reset answers 2010 with the system's text, and the monitor hears errno
    // 104.
    EXPECT_EQ(reset.code, 2010u);
    EXPECT_THAT(reset.text, StartsWith("Connection reset by peer, err=104 in , jsocket.cpp:"));
    EXPECT_THAT(monitor->events, ElementsAre("read error 104"));
}

TEST_F(JSocketTest, ShutdownEndsTheStreamButKeepsTheDescriptor) {
    const JLoopbackPair pair = JLoopback::connect();
    const int descriptor = pair.client->getDescriptor();
    // SHUT_WR ends only the client's sending. The server sees the end as 2014, but the client
    // keeps its descriptor and still receives.
    pair.client->shutdown(SHUT_WR);
    EXPECT_EQ(pair.client->getDescriptor(), descriptor);
    ASSERT_EQ(pair.server->waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
    EXPECT_EQ(readSome(*pair.server).code, 2014u);
    JLoopback::writeAll(*pair.server, "still");
    JLoopback::waitForBytes(*pair.client, 5);
    EXPECT_EQ(readSome(*pair.client).bytes, "still");
}

TEST_F(JSocketTest, AcceptAnswers) {
    const JSocketPtr listener = JLoopback::listen();
    // -1 makes accept not wait. With nobody connecting it answers 2024 with no text and leaves the
    // target socket without a descriptor.
    listener->setOption(JSocket::eIoTimeout, -1);
    JSocket nothing;
    const QDResult none = listener->accept(nothing);
    EXPECT_EQ(none.getCode(), 2024u);
    EXPECT_TRUE(none.isTextEmpty());
    EXPECT_EQ(nothing.getDescriptor(), -1);

    // A 20 ms timeout waits, then answers the same.
    listener->setOption(JSocket::eIoTimeout, 20);
    EXPECT_EQ(listener->accept(nothing).getCode(), 2024u);

    JSocket notListening;
    ASSERT_EQ(notListening.createIPv4(true).getCode(), 2000u);
    // accept on a socket that never listened fails in the system with EINVAL, answered as 4000.
    const QDResult failed = notListening.accept(nothing);
    EXPECT_EQ(failed.getCode(), 4000u);
    EXPECT_THAT(failed.getText(), StartsWith("accept failed [Invalid argument, err=22] in , jsocket.cpp:"));

    JSocket busy;
    // bind without a descriptor fails with 4002 and does not create one.
    ASSERT_EQ(busy.bind("127.0.0.1", JLoopback::addressOf(*listener).getPort()).getCode(), 4002u);
    EXPECT_EQ(busy.getDescriptor(), -1);
    ASSERT_EQ(busy.createIPv4(true).getCode(), 2000u);
    // The listener already holds the port, so bind fails with EADDRINUSE.
    const QDResult inUse = busy.bind("127.0.0.1", JLoopback::addressOf(*listener).getPort());
    EXPECT_EQ(inUse.getCode(), 4002u);
    EXPECT_THAT(inUse.getText(), StartsWith("Address already in use, err=98 in , jsocket.cpp:"));
    // nothing still has no descriptor, so listen fails with EBADF.
    const QDResult listenFailed = nothing.listen(1);
    EXPECT_EQ(listenFailed.getCode(), 4000u);
    EXPECT_THAT(listenFailed.getText(),
                StartsWith("listen failed [Bad file descriptor, err=9] in , jsocket.cpp:"));
}

TEST_F(JSocketTest, Options) {
    const JLoopbackPair pair = JLoopback::connect();
    JSocket& socket = *pair.client;
    struct Case {
        const char* name;
        int option;
        int value;
        int64_t expected;
    };
    // Each value set must read back as expected. For linger, -1 turns it off and reads back -1,
    // while 0 keeps it on with 0 seconds.
    const Case cases[] = {
        {"no delay", JSocket::eNoDelay, 1, 1},           {"linger on", JSocket::eLinger, 5, 5},
        {"linger off", JSocket::eLinger, -1, -1},        {"linger on for 0 s", JSocket::eLinger, 0, 0},
        {"reuse address", JSocket::eReuseAddress, 1, 1}, {"keep-alive", JSocket::eKeepAlive, 1, 1},
        {"keep-alive off", JSocket::eKeepAlive, 0, 0},   {"never wait", JSocket::eIoTimeout, -1, -1},
        {"wait 250 ms", JSocket::eIoTimeout, 250, 250},  {"reuse port", JSocket::eReusePort, 1, 1},
        {"broadcast", JSocket::eBroadcast, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        socket.setOption(c.option, c.value);
        EXPECT_EQ(socket.getOption(c.option), c.expected);
    }
    socket.setOption(JSocket::eSendBuffer, 8192);
    // The system may round the send buffer up, so only a lower bound is checked.
    EXPECT_GE(socket.getOption(JSocket::eSendBuffer), 8192);
    EXPECT_EQ(socket.getOption(JSocket::ePendingError), 0);
    // 10 and 0 are not options: setting 10 changes nothing, and both read back 0.
    socket.setOption(10, 1);
    EXPECT_EQ(socket.getOption(10), 0);
    EXPECT_EQ(socket.getOption(0), 0);

    JSocket none;
    // Without a descriptor the pending-error query itself fails, and getOption answers EBADF
    // instead of 0.
    EXPECT_EQ(none.getOption(JSocket::ePendingError), EBADF) << "a failed query is no \"no error\"";
}

TEST_F(JSocketTest, MonitorNeedsASchedulerAndASharedOwner) {
    JScheduler scheduler;
    JSocket unowned;
    // A null scheduler fails the parameter check with 2005.
    EXPECT_EQ(unowned.monitor(nullptr, 0, nullptr).getCode(), 2005u);
    const QDResult refused = unowned.monitor(&scheduler, 0, nullptr);
    // With a scheduler, the terminal filter's weak_from_this finds no JSocketPtr owner for a stack
    // socket, so its state check fails with 2035 and names the condition.
    EXPECT_EQ(refused.getCode(), 2035u);
    EXPECT_THAT(refused.getText(), HasSubstr("socket != nullptr"));
}

}  // namespace
}  // namespace sockets::jscheduler
