/*
 * Drives push-stream downloads against a scripted HTTPS peer and checks what a recording listener
 * hears. Each test serves a peer script, builds a provider on the rig's session and servers, and
 * starts a download. It then waits for the outcome and compares the listener's ordered event log,
 * its assembled body and its piece sizes. The cases cover pushed versus refused statuses, piece
 * size and order, silence after a cancel, a timed-out wait for a connection, and requests rejected
 * before queuing.
 */
#include "comm/http/HttpsPushStreamDownloadRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpsPeerTest.h"
#include "comm/http/testing/HttpsProviderRig.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/core/QDResultCode.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {
namespace {

using DownloadListener = RecordingDownloadListener;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr uint32_t kPushTimeoutMs = 20000;

// A response that closes its connection, so each download of a test has a connection of its own.
std::string closing(const std::string& statusLine, const std::string& body) {
    // The Content-Length is the body's byte count, so a body of "hello" gives "Content-Length: 5";
    // the empty line before the body ends the head.
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

peers::PeerScript answering(const std::string& response) {
    return {peers::PeerAction::awaitRequest(), peers::PeerAction::send(response), peers::PeerAction::close()};
}

class HttpsPushStreamDownloadTest : public HttpsPeerTest {
protected:
    // A failed creation is recorded through EXPECT rather than stopping the test; callers assert
    // the provider is non-empty before they use it.
    IHttpPushStreamDownloadProviderPtr makeProvider() {
        IHttpPushStreamDownloadProviderPtr provider;
        EXPECT_EQ(HttpsIoProviderFactory()
                      .createPushStreamDownloadProvider(rig_.handle(), rig_.servers(), provider)
                      .getCode(),
                  QDError::eNoError);
        return provider;
    }
    // Method 0 asks for a GET; the timeout test passes 1000 ms here as the longest wait for a
    // connection.
    static IHttpPushStreamDownloadPtr start(const IHttpPushStreamDownloadProviderPtr& provider,
                                            const std::shared_ptr<DownloadListener>& listener,
                                            uint32_t timeoutMs = kPushTimeoutMs, int32_t method = 0) {
        HttpRequest request = HttpsProviderRig::get("/file");
        request.method = method;
        IHttpPushStreamDownloadPtr download;
        EXPECT_EQ(provider->createPushStreamDownload(request, nullptr, timeoutMs, false, listener, download)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_NE(download, nullptr);
        return download;
    }
};

TEST_F(HttpsPushStreamDownloadTest,
       AcceptedBodiesArePushedAfterTheirHeadAndOtherStatusesAreRefusedWithTheirBody) {
    // failPieces makes the listener refuse every piece with eIOError; heard is the listener's
    // event log in order; body holds only what came in pieces, so a refused status keeps its body
    // inside its "refused" entry instead.
    struct Case {
        const char* what;
        std::string response;
        bool failPieces;
        std::vector<std::string> heard;
        std::string body;  // pushed
    };
    // An empty 200 hears no "chunks" entry, and the 204 has no body, so its entry ends in a bare
    // space after the status.
    const Case cases[] = {
        {"200", closing("200 OK", "hello"), false, {"headers 200", "chunks", "done"}, "hello"},
        {"203",
         closing("203 Non-Authoritative Information", "hello"),
         false,
         {"headers 203", "chunks", "done"},
         "hello"},
        {"206", closing("206 Partial Content", "hello"), false, {"headers 206", "chunks", "done"}, "hello"},
        {"chunked 200",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n2\r\n, "
         "\r\n0\r\n\r\n",
         false,
         {"headers 200", "chunks", "done"},
         "hello, "},
        {"an empty 200", closing("200 OK", ""), false, {"headers 200", "done"}, ""},
        {"201", closing("201 Created", "made"), false, {"refused 201 made"}, ""},
        {"204", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", false, {"refused 204 "}, ""},
        {"404", closing("404 Not Found", "missing"), false, {"refused 404 missing"}, ""},
        {"a refused body past the session's limit",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 67108865\r\nConnection: close\r\n\r\n",
         false,
         {"failure 2011 HTTP response body too big"},
         ""},
        {"a listener failing its piece",
         closing("200 OK", "hello"),
         true,
         {"headers 200", "chunks", "failure 2010 Piece refused"},
         ""},
    };
    // Each case serves a fresh script and gets its own provider and listener, so no connection or
    // recorded event carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serveAnew({answering(c.response)});
        const IHttpPushStreamDownloadProviderPtr provider = makeProvider();
        ASSERT_NE(provider, nullptr);
        const auto listener = std::make_shared<DownloadListener>();
        if (c.failPieces) {
            listener->failPiecesWith(QDError::eIOError);
        }
        const IHttpPushStreamDownloadPtr download = start(provider, listener);
        ASSERT_TRUE(listener->waitForOutcome());
        EXPECT_EQ(listener->heard(), c.heard);
        EXPECT_EQ(listener->body(), c.body);
    }
}

TEST_F(HttpsPushStreamDownloadTest, ABodyComesInPiecesOfAtMost4096BytesInBodyOrder) {
    const std::string body = bodyOf(10000);
    serve({answering(closing("200 OK", body))});
    const IHttpPushStreamDownloadProviderPtr provider = makeProvider();
    ASSERT_NE(provider, nullptr);
    const auto listener = std::make_shared<DownloadListener>();
    const IHttpPushStreamDownloadPtr download = start(provider, listener);
    ASSERT_TRUE(listener->waitForOutcome());
    EXPECT_EQ(listener->heard(), (std::vector<std::string>{"headers 200", "chunks", "done"}));
    EXPECT_EQ(listener->body(), body);
    const std::vector<uint64_t> sizes = listener->pieceSizes();
    // Pieces of at most 4096 bytes need at least three for 10000 bytes, for example 4096 + 4096 +
    // 1808.
    EXPECT_GE(sizes.size(), 3u);
    // The sum shows no byte was lost or repeated; the body comparison above shows they came in
    // order.
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}), 10000u);
    for (const uint64_t size : sizes) {
        EXPECT_LE(size, 4096u);
    }
}

// Cancelled while queued, or while the listener holds a piece: the listener hears nothing more,
// whatever arrives afterwards.
TEST_F(HttpsPushStreamDownloadTest, ACancelledDownloadIsSilent) {
    // Far more than one piece, so the download is still mid-body when its first piece is held.
    const std::string big = bodyOf(200000);
    serve({answering(closing("200 OK", big))});
    const IHttpPushStreamDownloadProviderPtr provider = makeProvider();
    ASSERT_NE(provider, nullptr);

    const auto held = std::make_shared<DownloadListener>();
    held->holdPieces();
    const IHttpPushStreamDownloadPtr running = start(provider, held);
    // Returns once the worker is inside the listener with the first piece, so the cancel below
    // lands while that piece is held.
    ASSERT_TRUE(held->waitForPiecesOffered(1));
    EXPECT_EQ(running->cancel().getCode(), QDError::eNoError);
    // Lets the held piece and any later ones through; the cancel must keep the later ones from
    // arriving.
    held->allowPieces(1000);

    const auto refused = std::make_shared<DownloadListener>();
    const IHttpPushStreamDownloadPtr second = start(provider, refused);
    EXPECT_EQ(second->cancel().getCode(), QDError::eNoError);

    // The shutdown returns once the notifications handed over ran.
    rig_.handle().reset();
    // The piece the listener held when the cancel came is its last. Its writer's worker finishes it
    // on its own thread, which the session's end does not wait for.
    ASSERT_TRUE(held->waitForPiecesTaken(1));
    // No "done" and no failure after "chunks": the cancel silenced the outcome as well as the
    // later pieces.
    EXPECT_EQ(held->heard(), (std::vector<std::string>{"headers 200", "chunks"}));
    EXPECT_EQ(held->pieceSizes().size(), 1u);
    // The download cancelled right after it was created heard nothing, not even its head.
    EXPECT_TRUE(refused->heard().empty());
}

TEST_F(HttpsPushStreamDownloadTest,
       ADownloadWithoutAConnectionFailsWith4002OnceItsTimeoutPassedOnTheSessionsClock) {
    // Connections to the server are refused, so the request stays queued with no connected host.
    directToRefusingPort();
    const IHttpPushStreamDownloadProviderPtr provider = makeProvider();
    ASSERT_NE(provider, nullptr);
    const auto listener = std::make_shared<DownloadListener>();
    const IHttpPushStreamDownloadPtr download = start(provider, listener, 1000);
    // Moves the session's clock, not real time; the assertions below need kIdlePeriodMs to exceed
    // the 1000 ms timeout so the next check finds the wait past it.
    EXPECT_TRUE(rig_.advance(HttpSession::kIdlePeriodMs));
    ASSERT_TRUE(listener->waitForOutcome());
    EXPECT_EQ(listener->heard(),
              std::vector<std::string>{"failure 4002 Timed out wating for connection to host"});
}

TEST_F(HttpsPushStreamDownloadTest, ARequestThatFailsItsChecksIsNeitherQueuedNorReported) {
    directToRefusingPort();
    const IHttpPushStreamDownloadProviderPtr provider = makeProvider();
    ASSERT_NE(provider, nullptr);
    const auto listener = std::make_shared<DownloadListener>();
    IHttpPushStreamDownloadPtr download;
    HttpRequest noHost = HttpsProviderRig::get("/file");
    noHost.host = "";
    // An empty host and, below, a null listener are both refused with eBadParameter before
    // anything is queued.
    EXPECT_EQ(provider->createPushStreamDownload(noHost, nullptr, kPushTimeoutMs, false, listener, download)
                  .getCode(),
              QDError::eBadParameter);
    EXPECT_EQ(provider
                  ->createPushStreamDownload(HttpsProviderRig::get("/file"), nullptr, kPushTimeoutMs, false,
                                             nullptr, download)
                  .getCode(),
              QDError::eBadParameter);
    EXPECT_EQ(download, nullptr);
    // Ends the session, whose shutdown runs any handed-over notification, so an empty log below
    // means none was made.
    rig_.handle().reset();
    EXPECT_TRUE(listener->heard().empty());
}

}  // namespace
}  // namespace comm::http
