/*
 * Tests the send stage end to end through a loopback exchange, where a coordinator drives the
 * stages against a local server socket. Most tests write the server's reply first, start the
 * exchange and run the scheduler until the recording listener is told. They then check the
 * outcome, code and text the listener got, and the exact bytes the server received. A log capture
 * attached for each test collects the log records, so error-level messages can be compared with
 * what each case expects.
 */
#include "sockets/jhttp/JHttpStageSendRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jhttp/testing/JHttpLoopbackExchange.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kNoContent = "HTTP/1.1 204 No Content\r\n\r\n";

// Passes pieceSize to initialize as the reader's piece size. A failed initialize is only recorded
// as a test failure by EXPECT_EQ; the reader is still returned.
std::shared_ptr<jscheduler::JAsyncBlockReader> blockBody(const std::string& bytes,
                                                         uint64_t pieceSize = 4096) {
    auto body = std::make_shared<jscheduler::JAsyncBlockReader>();
    EXPECT_EQ(QDError::eNoError,
              body->initialize(QDMemBlock(bytes.data(), bytes.size()), pieceSize).getCode());
    return body;
}

// A body whose second read fails.
class FailingBody : public jscheduler::JAsyncBlockReader {
public:
    QDResult read(jscheduler::JAsyncBufferPtr& out) override {
        // reads_ counts every call, so only the second read fails. The first read and any read
        // after the second go to the block reader.
        if (++reads_ == 2) {
            return QDResult(QDError::eIOError, "disk gone", QD_LOCATION);
        }
        return JAsyncBlockReader::read(out);
    }

private:
    int reads_ = 0;
};

// Keeps only error-level messages, in capture order, so that ElementsAre and IsEmpty compare them
// exactly.
std::vector<std::string> errorMessages(const QDLogCapture& log) {
    std::vector<std::string> messages;
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.level == QDLogLevel::eError) {
            messages.push_back(record.message);
        }
    }
    return messages;
}

class JHttpStageSendRequestTest : public ::testing::Test {
protected:
    // ASSERT_TRUE in SetUp stops the test when the capture cannot attach, because every
    // error-message check depends on it.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }
    void TearDown() override { log_.detach(); }

    QDLogCapture log_;
};

TEST_F(JHttpStageSendRequestTest, WritesTheRequestAsItIsFramed) {
    // Each case sets the request's method, an optional body and whether the HTTP/1.1 policy is
    // used, then gives the exact wire bytes. For example, "GET" with body "hello" goes out as POST
    // with Content-Length: 5, while "GET" with an empty body stays GET with Content-Length: 0.
    // Only "POST" gains Content-Length: 0 without a body, and lowercase "post" does not.
    const struct {
        const char* method;
        const char* body;  // null: no body reader
        bool policy;
        const char* wire;
    } cases[] = {
        {"", nullptr, false, "GET / \r\n\r\n"},
        {"POST", nullptr, false, "POST / \r\nContent-Length: 0\r\n\r\n"},
        {"post", nullptr, false, "post / \r\n\r\n"},
        {"DELETE", nullptr, false, "DELETE / \r\n\r\n"},
        {"GET", "", false, "GET / \r\nContent-Length: 0\r\n\r\n"},
        {"GET", "hello", false, "POST / \r\nContent-Length: 5\r\n\r\nhello"},
        {"GET", nullptr, true, "GET / HTTP/1.1\r\nHost: example.com\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        // Cleared per case, because the error messages are checked per case and would otherwise
        // pile up across loop iterations.
        log_.clear();
        JHttpLoopbackExchange exchange;
        exchange.coordinator().getRequest().setMethod(c.method);
        if (c.body != nullptr) {
            exchange.coordinator().getRequest().setBodyReader(blockBody(c.body));
        }
        if (c.policy) {
            exchange.coordinator().setPolicy(std::make_shared<JHttp11Policy>("example.com"));
        }
        // The 204 reply is queued before start, so the exchange can complete once the request is
        // sent.
        jscheduler::JLoopback::writeAll(exchange.server(), kNoContent);
        exchange.start();
        exchange.runUntilTold();
        EXPECT_EQ(JHttpRecordingListener::eCompleted, exchange.listener().outcome())
            << exchange.listener().text();
        EXPECT_EQ(204u, exchange.listener().response().getStatusCode());
        EXPECT_EQ(c.wire, exchange.receivedByServer());
        // An empty method string is expected to log the default-to-GET error and leave "GET"
        // stored on the request.
        if (*c.method == 0) {
            EXPECT_THAT(errorMessages(log_), ElementsAre("QDResult sockets::jhttp::JHttpCoordinatorBase::"
                                                         "_addSendReceiveStages() missing method in HTTP "
                                                         "request, default to GET"));
            EXPECT_STREQ("GET", exchange.coordinator().getRequest().getMethod().c_str());
        } else {
            EXPECT_THAT(errorMessages(log_), IsEmpty());
        }
    }
}

TEST_F(JHttpStageSendRequestTest, WritesABodyLargerThanTheConnectionTakesAtOnce) {
    JHttpLoopbackExchange exchange;
    // Small buffers at both ends, so the client's writes fill them and wait for room many times.
    exchange.client().setOption(jscheduler::JSocket::eSendBuffer, 65536);
    const int receiveBuffer = 65536;
    ASSERT_EQ(0, setsockopt(exchange.server().getDescriptor(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                            sizeof receiveBuffer));
    // 1 MiB of a repeating a to z pattern ('a' + i % 26, so byte 27 is 'b'). A dropped or
    // reordered piece changes the comparison.
    std::string body(1024 * 1024, 0);
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    exchange.coordinator().getRequest().setMethod("PUT");
    // Pieces of 65536 bytes give 16 body reads, each as large as the client's send buffer.
    exchange.coordinator().getRequest().setBodyReader(blockBody(body, 65536));
    jscheduler::JLoopback::writeAll(exchange.server(), kNoContent);
    exchange.start();

    std::string received;
    // The callback drains the server while the scheduler runs. This frees room in the small
    // receive buffer, so the stage's waits for writability can end.
    runUntilTold(exchange.scheduler(), exchange.listener(), [&] { received += exchange.drainServer(); });
    EXPECT_EQ(JHttpRecordingListener::eCompleted, exchange.listener().outcome())
        << exchange.listener().text();
    // Picks up whatever arrived after the last drain.
    received += exchange.receivedByServer();
    // 1024 * 1024 = 1048576, the Content-Length the framing must announce.
    EXPECT_EQ("PUT / \r\nContent-Length: 1048576\r\n\r\n" + body, received);
}

TEST_F(JHttpStageSendRequestTest, FailsWhenTheRequestStreamFails) {
    JHttpLoopbackExchange exchange;
    auto body = std::make_shared<FailingBody>();
    // Ten bytes in pieces of 4. The first body read passes and the second fails with eIOError.
    ASSERT_EQ(QDError::eNoError, body->initialize(QDMemBlock("0123456789", 10), 4).getCode());
    exchange.coordinator().getRequest().setMethod("PUT");
    exchange.coordinator().getRequest().setBodyReader(body);
    exchange.start();
    exchange.runUntilTold();
    const JHttpRecordingListener& listener = exchange.listener();
    EXPECT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    // The read error is wrapped: the code becomes eHTTPError, and the text starts with the inner
    // message followed by the wrapping line.
    EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
    EXPECT_THAT(listener.text(), StartsWith("disk gone at "));
    EXPECT_THAT(listener.text(),
                HasSubstr("\n\tFailed to read HTTP request, error (2010) \"QDError::eIOError\" at "));
    // Status 0 shows that no response head was read.
    EXPECT_EQ(0u, listener.response().getStatusCode());
    // The listener is told exactly once, even though the failure also stops the stream and the
    // watch.
    EXPECT_EQ(1, listener.calls());
}

TEST_F(JHttpStageSendRequestTest, FailsWhenThePeerResetTheConnection) {
    JHttpLoopbackExchange exchange;
    // Closing with lingering off and time 0 resets the connection.
    exchange.server().setOption(jscheduler::JSocket::eLinger, 0);
    exchange.server().close();
    // Waits until the reset has reached the client, so the stage's write meets it and fails.
    ASSERT_EQ(QDError::eNoError,
              exchange.client().waitSocketReadable(jscheduler::kLoopbackPatienceMs).getCode());
    exchange.start();
    exchange.runUntilTold();
    const JHttpRecordingListener& listener = exchange.listener();
    EXPECT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
    EXPECT_THAT(listener.text(), HasSubstr("\n\tFailed to send HTTP request, error ("));
    EXPECT_EQ(nullptr, listener.response().getSocket());
    EXPECT_EQ(1, listener.calls());
}

TEST_F(JHttpStageSendRequestTest, FailsWithoutConnectionOrSocketManager) {
    jscheduler::JScheduler scheduler;
    JHttpRecordingListener listener;
    JSimpleHttpCoordinatorPtr coordinator;
    ASSERT_EQ(QDError::eNoError, JSimpleHttpCoordinator::create(coordinator).getCode());
    coordinator->setListener(&listener);
    coordinator->getRequest().setMethod("GET");

    // Without a socket manager, start fails at once with eBadState. The outcome is checked right
    // after start, without running the scheduler.
    coordinator->start(&scheduler, 1000);
    EXPECT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    EXPECT_EQ(QDError::eBadState, listener.code());

    // A manager that has no connection to hand over.
    coordinator->setSocketManager(std::make_shared<jscheduler::JSocketSimpleManager>());
    // The simple manager hands over a null socket inside start. handleSocketConnected then fails
    // with eUnexpected during the same call.
    coordinator->start(&scheduler, 1000);
    EXPECT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    EXPECT_EQ(QDError::eUnexpected, listener.code());
    EXPECT_THAT(listener.text(), StartsWith("No socket to send the HTTP request on at "));
    // Calls are counted across both starts, one failure each.
    EXPECT_EQ(2, listener.calls());
}

}  // namespace
}  // namespace sockets::jhttp
