// The WebSocket filter against a real server (python3-websockets): this test makes the upgrade
// itself, pushes the filter, and drives the socket on a scheduler of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/QDSha1.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/websocket/JWebSocketFilter.h"
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "tests/support/SharedPeerSuite.h"
#include "tests/support/WebSocketServerProcess.h"

namespace {

using sockets::jscheduler::ISocketEvent;
using sockets::jscheduler::JScheduler;
using sockets::jscheduler::JSocket;
using sockets::jscheduler::JSocketPtr;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The GUID of the accept key (RFC 6455, section 4.2.2).
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// Every handshake offers this subprotocol, and open checks that the server picks it.
constexpr char kSubprotocol[] = "chat";
// This is the size of the large echo payload and also the read buffer that takes it, so that case
// may finish in a single read.
constexpr size_t kMiB = 1024 * 1024;
// How long a case may take before it counts as failed; never reached when the system works.
constexpr uint32_t kPatienceMs = 10000;
// Each scheduler pass is given this long, and the deadlines in receive and runUntilClosed are
// checked between passes.
constexpr uint32_t kPollMs = 50;

// Encodes size bytes as Base64. A failed encode is recorded as a test failure and the text is
// still returned.
std::string base64Of(const uint8_t* data, size_t size) {
    QDString text;
    EXPECT_EQ(QDBase64::encode(text, data, size, 0).getCode(), QDError::eNoError);
    return text.c_str();
}

// The Sec-WebSocket-Accept value the server owes for key.
std::string acceptFor(const std::string& key) {
    std::shared_ptr<kelcrypto::IHash> sha1;
    EXPECT_EQ(kelcrypto::openssl::QDSha1::create(sha1).getCode(), QDError::eNoError);
    // The accept value is the Base64 of the SHA-1 of the key's Base64 text followed by the GUID.
    // The key is hashed as sent, not decoded.
    const std::string keyed = key + kAcceptGuid;
    const QDMemBlock input(keyed.data(), keyed.size());
    QDMemReader reader(input);
    QDMemBlock digest;
    QDMemWriter writer(digest);
    EXPECT_EQ(sha1->hash(reader, writer), QDError::eNoError);
    return base64Of(digest.getData(), digest.getSize());
}

// Lower-casing the header names makes lookups ignore case. Each char passes through unsigned char
// because tolower is undefined for negative values other than EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One WebSocket connection of the test, driven on its own scheduler; the socket's user hears read
// readiness and does nothing with it, since the test reads after every pass anyway.
class Connection : public ISocketEvent {
public:
    // The socket is null only if open failed before creating it. Otherwise its read registration
    // on _scheduler is cleared before the socket is closed.
    ~Connection() override {
        if (_socket != nullptr) {
            (void)_socket->monitor(&_scheduler, 0, nullptr);
            _socket->close();
        }
    }

    // Connects to the server, upgrades on path with the subprotocol, checks the answer and pushes
    // the filter (message or stream mode, binary or text).
    void open(uint16_t port, const std::string& path, bool message, bool binary) {
        _socket = std::make_shared<JSocket>();
        ASSERT_EQ(_socket->createIPv4(true).getCode(), QDError::eNoError);
        ASSERT_EQ(_socket->connect("127.0.0.1", port, kPatienceMs).getCode(), QDError::eNoError);
        // While the handshake is read line by line, each operation may block for up to
        // kPatienceMs. The socket switches to no-wait once the filter is in place.
        _socket->setOption(JSocket::eIoTimeout, static_cast<int>(kPatienceMs));
        QDMemBlock nonce;
        // The key is sixteen random bytes, as the handshake requires, and Base64 turns them into a
        // 24-character key.
        ASSERT_EQ(sockets::jinet::generateWebSocketRandomData(16, nonce).getCode(), QDError::eNoError);
        const std::string key = base64Of(nonce.getData(), 16);
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
            "\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: " + kSubprotocol + "\r\n\r\n";
        uint64_t written = 0;
        ASSERT_EQ(_socket->write(reinterpret_cast<const uint8_t*>(request.data()), request.size(), &written)
                      .getCode(),
                  QDError::eNoError);
        // A short write fails the case here rather than leaving a partial request on the wire.
        ASSERT_EQ(written, request.size());

        std::string status;
        // A fatal failure inside readLine only returns from readLine, so ASSERT_NO_FATAL_FAILURE
        // is what stops open.
        ASSERT_NO_FATAL_FAILURE(readLine(status));
        EXPECT_THAT(status, StartsWith("HTTP/1.1 101 "));
        std::map<std::string, std::string> headers;
        // Header lines are read until the empty line that ends the response head; the comma
        // operator reads first, then tests. For example, "Sec-WebSocket-Protocol:   chat" becomes
        // key "sec-websocket-protocol" with value "chat".
        for (std::string line; readLine(line), !line.empty();) {
            const size_t colon = line.find(':');
            ASSERT_NE(colon, std::string::npos) << line;
            const size_t value = line.find_first_not_of(' ', colon + 1);
            // A header with only spaces after the colon maps to an empty value.
            headers[lowered(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
        }
        // operator[] yields "" for an absent header, so a missing accept or protocol header fails
        // these comparisons instead of throwing.
        EXPECT_EQ(headers["sec-websocket-accept"], acceptFor(key));
        EXPECT_EQ(headers["sec-websocket-protocol"], kSubprotocol);

        // From here reads return at once, and receive polls them after each scheduler pass.
        _socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
        sockets::jscheduler::JSocketFilterPtr filter;
        ASSERT_EQ(sockets::jinet::JWebSocketFilter::create(message, binary, filter).getCode(),
                  QDError::eNoError);
        // The filter is pushed only after the handshake, so the HTTP head was read raw and
        // everything after it passes through the WebSocket framing.
        _socket->pushFilter(filter);
        // This registers for read readiness on this connection's own scheduler, which receive and
        // runUntilClosed drive.
        ASSERT_EQ(_socket->monitor(&_scheduler, ISocketEvent::eRead, this).getCode(), QDError::eNoError);
    }

    // Once the filter is pushed, message is written through it rather than as raw bytes.
    void send(const std::string& message) {
        uint64_t written = 0;
        EXPECT_EQ(_socket->write(reinterpret_cast<const uint8_t*>(message.data()), message.size(), &written)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_EQ(written, message.size());
    }

    // Runs the scheduler and reads with buffers of readSize bytes until count bytes came or a read
    // fails with anything but 2024; the bytes into received, the last read's result returned.
    QDResult receive(size_t count, size_t readSize, std::string& received) {
        std::vector<uint8_t> buffer(readSize);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        QDResult last;
        // When count is 0 the size test never ends the loop. It then leaves only on a failing read
        // or at the deadline, which is how the error cases collect their ending.
        while (received.size() < count || count == 0) {
            _scheduler.runOnce(kPollMs);
            uint64_t got = 0;
            last = _socket->read(buffer.data(), buffer.size(), &got);
            // Under the no-wait setting, eTimeout only means nothing is ready yet, so the loop
            // continues. Any other error ends the receive and becomes the case's ending.
            if (last._isQDResultError() && last.getCode() != QDError::eTimeout) {
                return last;
            }
            // After a timeout got may be zero, in which case nothing is appended.
            received.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
            // The deadline is checked after the bytes are kept, so the last read's bytes still
            // count. Reaching it records a failure and returns that read's result.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "nothing more came; " << received.size() << " bytes read";
                break;
            }
        }
        // This is success once count bytes came. For example, "hello" with a 64-byte buffer ends
        // as soon as reads have gathered 5 bytes.
        return last;
    }

    // Gives the test direct access for flush and close.
    JSocket& socket() { return *_socket; }

    // Runs the scheduler until the socket's descriptor is closed; false when that takes too long.
    bool runUntilClosed() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        // The descriptor goes negative once the socket has closed, and each pass lets pending
        // events on the socket run until then.
        while (_socket->getDescriptor() >= 0 && std::chrono::steady_clock::now() < deadline) {
            _scheduler.runOnce(kPollMs);
        }
        return _socket->getDescriptor() < 0;
    }

    void handleSocketEvent(const JSocketPtr& /*socket*/, uint32_t /*events*/) override {}

private:
    // Reads one line of the raw handshake into a 1024-byte buffer. A failed read is a fatal
    // failure here, which open catches with ASSERT_NO_FATAL_FAILURE.
    void readLine(std::string& line) {
        char buffer[1024];
        uint64_t consumed = 0;
        const QDResult read =
            _socket->readLine(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), &consumed, nullptr);
        ASSERT_EQ(read.getCode(), QDError::eNoError) << read.getText();
        // This copies up to the first zero byte. The header loop in open relies on the blank line
        // ending the head coming back empty.
        line = buffer;
    }

    // Each Connection has its own scheduler, so cases share no event state. _socket is declared
    // after _scheduler and is therefore released before it.
    JScheduler _scheduler;
    JSocketPtr _socket;
};

// Each row opens, sends, reads and checks one connection. A row whose expected is empty reads
// until the socket fails, so its ending and endingText carry the check.
struct EchoCase {
    const char* label;
    const char* path;
    bool message;                    // message mode, else stream mode
    bool binary;                     // binary frames, else text
    std::vector<std::string> sends;  // messages written first
    size_t readSize;                 // each read's buffer
    std::string expected;            // the bytes read
    QDResultCode ending;             // 2000 once expected came whole, else the read's failure
    const char* endingText;          // what the failure's text holds
    const char* serverLine;          // what the server prints once the socket is closed; "" for nothing
};

// The bytes cycle through 0 to 250, so the pattern does not repeat on power-of-two boundaries. For
// example, byte 251 is 0 again and byte 256 is 5.
std::string patternOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

using WebSocketEchoTest = qdtest::SharedPeerSuite<qdtest::WebSocketServerProcess>;

// Every table row gets a fresh Connection against the one server process that the shared suite
// keeps for all tests.
TEST_F(WebSocketEchoTest, FilterAgainstTheServer) {
    const std::string mebibyte = patternOf(kMiB);
    // A row's readSize can be smaller than its data, as in the stream row reading "abcdefg" three
    // bytes at a time across two messages.
    const EchoCase kCases[] = {
        {"text echo", "/echo", true, false, {"hello"}, 64, "hello", QDError::eNoError, "", ""},
        {"1 MiB binary echo", "/echo", true, true, {mebibyte}, kMiB, mebibyte, QDError::eNoError, "", ""},
        {"stream across messages",
         "/echo",
         false,
         true,
         {"ab", "cdefg"},
         3,
         "abcdefg",
         QDError::eNoError,
         "",
         ""},
        {"server ping answered",
         "/ping",
         true,
         false,
         {},
         64,
         "pong received",
         QDError::eNoError,
         "",
         "/ping pong probe"},
        {"server close 1001, answered",
         "/close1001",
         true,
         false,
         {},
         64,
         "",
         QDError::eEnd,
         "because of (2035) \"QDError::eBadState\"",
         "/close1001 closed 1001"},
        {"server close without a status, answered without one",
         "/send/8800",
         true,
         false,
         {},
         64,
         "",
         QDError::eEnd,
         "WebSocket closed by peer with no close reason",
         "/send/8800 closed 1005"},
        {"nothing delivered after the server's close",
         "/send/880203e8810161",
         true,
         false,
         {},
         64,
         "",
         QDError::eEnd,
         "WebSocket closed by peer with reason=1000",
         "/send/880203e8810161 closed 1000"},
        {"text that is not UTF-8",
         "/send/8102c328",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadFormat,
         "Text message is not valid UTF-8",
         "/send/8102c328 closed 1007"},
        {"a fragment that is not UTF-8 fails before the message ends",
         "/send/0102ceba0003eda080",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadFormat,
         "Text message is not valid UTF-8",
         "/send/0102ceba0003eda080 closed 1007"},
        {"a character cut between fragments",
         "/send/0101ce8001ba",
         true,
         false,
         {},
         64,
         "\xCE\xBA",
         QDError::eNoError,
         "",
         ""},
        {"a close reason that is not UTF-8",
         "/send/880403e8c328",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadFormat,
         "Close reason is not valid UTF-8",
         "/send/880403e8c328 closed 1007"},
        {"a masked frame",
         "/send/81810000000061",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "received masked packet from the server",
         "/send/81810000000061 closed 1002"},
        {"a reserved bit",
         "/send/c10161",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "reserved bits set without a negotiated extension",
         "/send/c10161 closed 1002"},
        {"a reserved opcode",
         "/send/830161",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "invalid opcode [3]",
         "/send/830161 closed 1002"},
        {"a ping without FIN",
         "/send/0900",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "FIN bit not set for a control packet",
         "/send/0900 closed 1002"},
        {"a ping of 126 bytes",
         "/send/897e007e",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "control frames are limited to 125 bytes",
         "/send/897e007e closed 1002"},
        {"a close frame of one byte",
         "/send/880103",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "Close frame with a 1-byte payload",
         "/send/880103 closed 1002"},
        {"a close status a peer may not send",
         "/send/880203ed",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadProtocol,
         "Close frame with status 1005, which a peer may not send",
         "/send/880203ed closed 1002"},
        {"a continuation outside a message",
         "/send/800161",
         true,
         false,
         {},
         64,
         "",
         QDError::eBadState,
         "Fragmented message not being defragmented",
         "/send/800161 closed 1002"},
        {"a data frame inside a message, stream mode",
         "/send/010161810162",
         false,
         false,
         {},
         64,
         "a",
         QDError::eNoError,
         "",
         "/send/010161810162 closed 1002"},
        {"TCP dropped without a close frame",
         "/drop",
         true,
         false,
         {},
         64,
         "",
         QDError::eIncomplete,
         "WebSocket connection dropped without a close frame",
         "/drop closed 1006"},
        {"text in binary mode",
         "/text",
         true,
         true,
         {},
         64,
         "",
         QDError::eBadFormat,
         "Textual data not supported",
         "/text closed 1003"},
        {"2 MiB frame",
         "/big",
         true,
         true,
         {},
         64,
         "",
         QDError::eTooMany,
         "Invalid header: received packet whose size exceeds the operational limit",
         "/big closed 1009"},
        {"17 fragments of 1 MiB",
         "/fragments",
         true,
         true,
         {},
         64,
         "",
         QDError::eTooMany,
         "Fragmented message longer than 16777216 bytes",
         "/fragments closed 1009"},
    };
    for (const EchoCase& echoCase : kCases) {
        // SCOPED_TRACE tags every failure in this pass with the row's label, so a failing row can
        // be told apart.
        SCOPED_TRACE(echoCase.label);
        Connection connection;
        // A handshake failure ends the whole test, not just this row.
        ASSERT_NO_FATAL_FAILURE(
            connection.open(server->port(), echoCase.path, echoCase.message, echoCase.binary));
        for (const std::string& message : echoCase.sends) {
            connection.send(message);
        }

        std::string received;
        // expected.size() is the byte count to wait for, and it is 0 for rows that expect an
        // error.
        const QDResult ending = connection.receive(echoCase.expected.size(), echoCase.readSize, received);
        EXPECT_EQ(ending.getCode(), echoCase.ending) << ending.getText();
        EXPECT_THAT(ending.getText(), HasSubstr(echoCase.endingText));
        // Comparing with == rather than EXPECT_EQ means a mismatch in the 1 MiB rows prints only
        // the byte count, not both buffers.
        EXPECT_TRUE(received == echoCase.expected) << received.size() << " bytes read";
        // Any close frame the input asked for is out already; the server's answer to it is read and
        // dropped while the socket closes.
        EXPECT_EQ(connection.socket().flush().getCode(), QDNetworkStatus::eFlushAll);
        // An empty serverLine means there is no server output to wait for.
        if (*echoCase.serverLine != '\0') {
            // The server's own printed line confirms the close status it saw, which the client
            // side cannot observe.
            EXPECT_TRUE(server->process().waitForText(echoCase.serverLine)) << server->process().output();
        }
        // Closing here, before the next row, means the destructor only clears the monitor on a
        // closed socket.
        connection.socket().close();
    }
}

TEST_F(WebSocketEchoTest, CloseSendsANormalCloseAndDropsTheConnectionOnceTheServerAnswers) {
    Connection connection;
    ASSERT_NO_FATAL_FAILURE(connection.open(server->port(), "/echo?close", true, false));
    connection.send("hello");
    std::string received;
    // The echo must come back before close, which shows the server has the message; 5 is the
    // length of "hello".
    ASSERT_EQ(connection.receive(5, 64, received).getCode(), QDError::eNoError);

    // The server may answer before close returns (close reads what has arrived), so whether the
    // descriptor is still open here depends on timing; that it closes, and after a normal close
    // frame, does not.
    connection.socket().close();
    // Driving the scheduler after close lets the close exchange run. It gives up after
    // kPatienceMs.
    EXPECT_TRUE(connection.runUntilClosed());
    // The server records status 1000, the normal closure.
    EXPECT_TRUE(server->process().waitForText("/echo?close closed 1000")) << server->process().output();
}

}  // namespace
