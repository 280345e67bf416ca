/*
 * Drives the head stage over a loopback connection. Heads are sent whole, in pieces, split at
 * every byte, after interim heads, oversized or broken, and once on a scheduler that refuses read
 * watches. Each test checks the outcome and call count the recording listener got, and the parsed
 * status, reason and fields. Where the head completes, it also checks that the connection was
 * handed to the response with the bytes after the head still on it.
 */
#include "sockets/jhttp/JHttpStageReadResponseHeaders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "sockets/jhttp/testing/JHttpHeaderText.h"
#include "sockets/jhttp/testing/JHttpLoopbackExchange.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace sockets::jhttp {
namespace {

using ::testing::StartsWith;

// A response head of exactly size bytes: a status line, header lines of filler, the empty line.
std::string headOfSize(size_t size) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    // Every filler line adds exactly line bytes ("X: ", line - 5 letters, CR LF), so the head ends
    // at size. For 262144: left is 262125, which makes 65 lines of 4000 and one of 2125. The
    // filler must be 0 or at least 5 bytes.
    size_t left = size - head.size() - 2;
    while (left > 0) {
        size_t line = std::min<size_t>(4000, left);
        // A remainder of 1 to 4 bytes could not make a line of its own (the shortest is "X: " CR
        // LF, 5 bytes), so this line gives 5 bytes to the next one.
        if (left - line > 0 && left - line < 5) {
            line -= 5;
        }
        head += "X: " + std::string(line - 5, 'a') + "\r\n";
        left -= line;
    }
    return head + "\r\n";
}

// The line repeated up to at least size bytes.
std::string repeated(const std::string& line, size_t size) {
    std::string text;
    // Whole copies only, so the text may run past size by less than one line.
    while (text.size() < size) {
        text += line;
    }
    return text;
}

// Reads until count bytes are in; returns empty at once for 0.
std::string readRest(jscheduler::JSocket& socket, size_t count) {
    std::string rest;
    while (rest.size() < count) {
        uint8_t buffer[256];
        uint64_t got = 0;
        const QDResult read = socket.read(buffer, sizeof buffer, &got);
        rest.append(reinterpret_cast<const char*>(buffer), got);
        // eTimeout means nothing is buffered now, so it waits for readability; any other failure,
        // such as the end of input, stops with the bytes got so far.
        if (read.getCode() == QDError::eTimeout) {
            EXPECT_EQ(QDError::eNoError,
                      socket.waitSocketReadable(jscheduler::kLoopbackPatienceMs).getCode());
        } else if (read.getCode() != QDError::eNoError) {
            break;
        }
    }
    return rest;
}

// A scheduler that refuses to watch sockets for reading, as a full one does.
class NoReadWatchScheduler : public jscheduler::JScheduler {
public:
    QDResult monitorSocket(const jscheduler::JSocketPtr& socket, uint32_t events,
                           jscheduler::ISocketEvent* listener) override {
        // Only read watches are refused, with eBusy; other watches go to the real scheduler.
        if ((events & jscheduler::ISocketEvent::eRead) != 0) {
            return QDResult(QDError::eBusy, "No more sockets can be monitored");
        }
        return JScheduler::monitorSocket(socket, events, listener);
    }
};

TEST(JHttpStageReadResponseHeaders, ReadsHeadsAsTheyArrive) {
    // 3 + 4091 = 4094 bytes, exactly kMaxLineLength, the longest line the stage accepts.
    const std::string line4094 = "X: " + std::string(4091, 'v');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        uint32_t status;
        const char* reason;
        std::vector<std::string> fields;
        std::string rest;  // bytes after the head, left on the connection
    } cases[] = {
        {"one piece", {"HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n\r\n"}, 200, "OK", {"A: 1", "B: 2"}, ""},
        {"status line split across reads",
         {"HTT", "P/1.1 200 OK\r", "\nA:", " 1\r\n", "\r", "\n"},
         200,
         "OK",
         {"A: 1"},
         ""},
        {"line feeds alone", {"HTTP/1.0 404 Not Found\nA: 1\n\n"}, 404, "Not Found", {"A: 1"}, ""},
        {"folded field", {"HTTP/1.1 200 OK\r\nX: a\r\n", " more\r\n\r\n"}, 200, "OK", {"X: a more"}, ""},
        {"one empty line before the status line",
         {"\r\nHTTP/1.1 200 OK\r\nA: 1\r\n\r\n"},
         200,
         "OK",
         {"A: 1"},
         ""},
        {"one empty line before the final head",
         {"HTTP/1.1 100 Continue\r\n\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"},
         200,
         "OK",
         {},
         ""},
        {"longest header line", {"HTTP/1.1 200 OK\r\n" + line4094 + "\r\n\r\n"}, 200, "OK", {line4094}, ""},
        {"100 Continue, then the final head",
         {"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody"},
         200,
         "OK",
         {"A: 1"},
         "body"},
        {"several interim heads in one piece",
         {"HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 199 Misc\r\nX: 1\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n"},
         204,
         "No Content",
         {},
         ""},
        {"101 is final",
         {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n\x81\x02hi"},
         101,
         "Switching Protocols",
         {"Upgrade: websocket"},
         "\x81\x02hi"},
    };
    // Each case gets a fresh exchange; its pieces are sent one after another before the scheduler
    // runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpLoopbackExchange exchange;
        exchange.start();
        for (const std::string& piece : c.pieces) {
            exchange.sendPiece(piece);
        }
        exchange.runUntilTold();
        const JHttpRecordingListener& listener = exchange.listener();
        ASSERT_EQ(JHttpRecordingListener::eCompleted, listener.outcome()) << listener.text();
        // The host must hear exactly once, even when interim heads came first.
        EXPECT_EQ(1, listener.calls());
        const JHttpResponse& response = listener.response();
        EXPECT_EQ(c.status, response.getStatusCode());
        EXPECT_STREQ(c.reason, response.getReasonPhrase().c_str());
        EXPECT_EQ(c.fields, headerTexts(response.getHeaders()));
        // The response holds the client end of the loopback pair.
        ASSERT_EQ(&exchange.client(), response.getSocket().get());
        // The bytes after the head, like the body or the frame after 101, stay on the connection
        // for the next reader.
        EXPECT_EQ(c.rest, readRest(*response.getSocket(), c.rest.size()));
    }
}

// Lines are parsed where the connection holds them: a head that arrives in two reads, split at any
// byte, reads as the same response, its lines whole and the bytes after it left on the connection.
TEST(JHttpStageReadResponseHeaders, ReadsAHeadSplitAtAnyByte) {
    // The head mixes CR LF and bare LF endings, a value folded with two spaces and an empty value;
    // the fold reads as one space and the empty value as "Empty: ".
    const std::string head =
        "HTTP/1.1 200 OK\r\nServer: s/1.0\r\nContent-Length: 4\nX: a\r\n  b\r\nEmpty:\r\n\r\n";
    const std::vector<std::string> fields = {"Server: s/1.0", "Content-Length: 4", "X: a b", "Empty: "};
    // Every split from 1 to size - 1, so each line is cut at each of its bytes once.
    for (size_t split = 1; split < head.size(); ++split) {
        SCOPED_TRACE(split);
        JHttpLoopbackExchange exchange;
        exchange.start();
        exchange.sendPiece(head.substr(0, split));
        exchange.sendPiece(head.substr(split) + "body");
        exchange.runUntilTold();
        const JHttpRecordingListener& listener = exchange.listener();
        ASSERT_EQ(JHttpRecordingListener::eCompleted, listener.outcome()) << listener.text();
        const JHttpResponse& response = listener.response();
        EXPECT_EQ(200u, response.getStatusCode());
        EXPECT_STREQ("OK", response.getReasonPhrase().c_str());
        EXPECT_EQ(fields, headerTexts(response.getHeaders()));
        ASSERT_EQ(&exchange.client(), response.getSocket().get());
        EXPECT_EQ("body", readRest(*response.getSocket(), 4));
    }
}

TEST(JHttpStageReadResponseHeaders, MarksTheAnswerToAHeadRequest) {
    for (const char* method : {"HEAD", "head", "GET"}) {
        SCOPED_TRACE(method);
        JHttpLoopbackExchange exchange;
        exchange.coordinator().getRequest().setMethod(method);
        exchange.start();
        // An interim head comes first, so the HEAD marking must survive restartHead.
        exchange.sendPiece("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
        exchange.runUntilTold();
        // Lowercase "head" is marked as well; only GET is not.
        EXPECT_EQ(std::string(method) != "GET", exchange.listener().response().isHeadResponse());
    }
}

TEST(JHttpStageReadResponseHeaders, FailsOnBrokenHeads) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool closeAfter;
        const char* firstLine;  // the start of the text's first line; null: not checked
        const char* lastLine;   // the start of the text's last line
    } cases[] = {
        {"peer closes before the empty line",
         {"HTTP/1.1 200 OK\r\nA: 1\r\n"},
         true,
         nullptr,
         "Failed to read HTTP response line from the socket, error (2014) \"QDError::eEnd\" at "},
        {"peer closes before the status line",
         {},
         true,
         nullptr,
         "Failed to read HTTP response line from the socket, error (2014) \"QDError::eEnd\" at "},
        {"peer closes after the interim head",
         {"HTTP/1.1 100 Continue\r\n\r\n"},
         true,
         nullptr,
         "Failed to read HTTP response line from the socket, error (2014) \"QDError::eEnd\" at "},
        {"header line of 5000 characters",
         {"HTTP/1.1 200 OK\r\nX: " + std::string(4997, 'v') + "\r\n\r\n"},
         false,
         "Line longer than 4094 bytes in ",
         "Failed to read HTTP response line from the socket, error (2033) \"QDError::eTooLong\" at "},
        {"status not a number",
         {"HTTP/1.1 abc OK\r\n\r\n"},
         false,
         nullptr,
         "Failed to parse HTTP response line at "},
        {"two empty lines before the status line",
         {"\r\n\nHTTP/1.1 200 OK\r\n\r\n"},
         false,
         "HTTP version malformed in the status line at ",
         "Failed to parse HTTP response line at "},
        {"status of four digits",
         {"HTTP/1.1 2000 OK\r\n\r\n"},
         false,
         "HTTP status code malformed in the status line at ",
         "Failed to parse HTTP response line at "},
        {"header line without a colon",
         {"HTTP/1.1 200 OK\r\nX-Flag\r\n\r\n"},
         false,
         "Header line without a colon at ",
         "Failed to parse HTTP header line, error (2017) \"QDError::eBadFormat\" at "},
        {"fold right after the status line",
         {"HTTP/1.1 200 OK\r\n more\r\n\r\n"},
         false,
         "Continuation line without a header field at ",
         "Failed to parse HTTP header line, error (2017) \"QDError::eBadFormat\" at "},
        {"line of colons",
         {"HTTP/1.1 200 OK\r\n:::\r\n\r\n"},
         false,
         "Header line without a name at ",
         "Failed to parse HTTP header line, error (2017) \"QDError::eBadFormat\" at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpLoopbackExchange exchange;
        exchange.start();
        for (const std::string& piece : c.pieces) {
            exchange.sendPiece(piece);
        }
        if (c.closeAfter) {
            // Closing the peer's write side makes the client read the end of input (2014), which
            // the stage reports as a failed line read.
            exchange.server().shutdown(SHUT_WR);
        }
        exchange.runUntilTold();
        const JHttpRecordingListener& listener = exchange.listener();
        ASSERT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
        EXPECT_EQ(1, listener.calls());
        EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
        if (c.firstLine != nullptr) {
            EXPECT_THAT(listener.text(), StartsWith(c.firstLine));
        }
        EXPECT_THAT(listener.lastLine(), StartsWith(c.lastLine));
        // A failed head never hands the connection to the response.
        EXPECT_EQ(nullptr, listener.response().getSocket());
    }
}

TEST(JHttpStageReadResponseHeaders, CapsTheHeadAt256KiB) {
    const struct {
        const char* name;
        std::string head;
        bool completes;
    } cases[] = {
        {"exactly 256 KiB", headOfSize(256 * 1024), true},
        {"one byte more", headOfSize(256 * 1024 + 1), false},
        {"interim heads count", "HTTP/1.1 100 Continue\r\n\r\n" + headOfSize(256 * 1024 - 10), false},
        {"endless header lines", "HTTP/1.1 200 OK\r\n" + repeated("X-Many: 1\r\n", 300 * 1024), false},
        {"one value folded without end", "HTTP/1.1 200 OK\r\nX: a\r\n" + repeated(" b\r\n", 300 * 1024),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JHttpLoopbackExchange exchange;
        exchange.start();
        // The head is sent while the exchange runs, until the stage tells its host.
        exchange.sendUntilTold(c.head);
        const JHttpRecordingListener& listener = exchange.listener();
        EXPECT_EQ(1, listener.calls());
        if (c.completes) {
            EXPECT_EQ(JHttpRecordingListener::eCompleted, listener.outcome()) << listener.text();
            EXPECT_EQ(200u, listener.response().getStatusCode());
            continue;
        }
        ASSERT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
        EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
        EXPECT_THAT(listener.text(), StartsWith("HTTP response head longer than 256 KiB at "));
        EXPECT_THAT(listener.lastLine(), StartsWith("Failed to read HTTP response line from the socket at "));
    }
}

TEST(JHttpStageReadResponseHeaders, FailsWhenTheConnectionCannotBeWatched) {
    NoReadWatchScheduler scheduler;
    const jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
    auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
    // The manager holds a connection already, so the head stage gets it inside start and asks for
    // the watch there.
    manager->setSocket(pair.client);
    JHttpRecordingListener listener;
    JSimpleHttpCoordinatorPtr coordinator;
    ASSERT_EQ(QDError::eNoError, JSimpleHttpCoordinator::create(coordinator).getCode());
    coordinator->setSocketManager(manager);
    coordinator->setListener(&listener);
    coordinator->getRequest().setMethod("GET");
    // The request goes out at once, and the head stage asks for the watch inside start.
    coordinator->start(&scheduler, 10000);
    // The failure is reported inside start, so it is checked without running the scheduler.
    ASSERT_EQ(JHttpRecordingListener::eFailed, listener.outcome());
    EXPECT_EQ(1, listener.calls());
    EXPECT_EQ(QDNetworkError::eHTTPError, listener.code());
    // The first line is the scheduler's refusal; the stage adds the watch failure under it.
    EXPECT_THAT(listener.text(), StartsWith("No more sockets can be monitored\n\tError returned at "));
    EXPECT_THAT(
        listener.lastLine(),
        StartsWith("Failed to register socket for read monitoring, error (2012) \"QDError::eBusy\" at "));
}

}  // namespace
}  // namespace sockets::jhttp
