#include "comm/http/HttpsPushStreamDownloadRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpsPeerTest.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using DownloadListener = RecordingDownloadListener;

constexpr uint32_t kPushTimeoutMs = 20000;

class DownloadConcurrency : public HttpsPeerTest {
protected:
    IHttpPushStreamDownloadPtr start(const std::shared_ptr<DownloadListener>& listener) {
        IHttpPushStreamDownloadProviderPtr provider;
        EXPECT_EQ(HttpsIoProviderFactory()
                      .createPushStreamDownloadProvider(rig_.handle(), rig_.servers(), provider)
                      .getCode(),
                  QDError::eNoError);
        IHttpPushStreamDownloadPtr download;
        EXPECT_EQ(provider
                      ->createPushStreamDownload(HttpsProviderRig::get("/file"), nullptr, kPushTimeoutMs,
                                                 false, listener, download)
                      .getCode(),
                  QDError::eNoError);
        return download;
    }
    static std::string answer(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
};

// The head and the pieces go out on different threads: the pieces wait for the head to be heard,
// however long the listener takes over it.
TEST_F(DownloadConcurrency, AListenerSlowOnTheHeadStillHearsItBeforeAnyPiece) {
    const std::string body = bodyOf(40000);
    serve({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(answer(body))}});
    const auto listener = std::make_shared<DownloadListener>();
    listener->holdHeaders();
    const IHttpPushStreamDownloadPtr download = start(listener);
    // The whole body is on its way to the session before the head is let go.
    ASSERT_TRUE(peer_->waitDone());
    listener->releaseHeaders();
    ASSERT_TRUE(listener->waitForOutcome());
    EXPECT_EQ(listener->heard(), (std::vector<std::string>{"headers 200", "chunks", "done"}));
    EXPECT_EQ(listener->body(), body);
}

// A cancel from the caller's thread while the worker is inside the listener with a piece: that piece
// is the last, and no outcome follows.
TEST_F(DownloadConcurrency, ACancelRacingTheWorkerEndsTheDownloadWithoutAnOutcome) {
    const std::string body = bodyOf(1 << 20);
    serve({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(answer(body))}});
    const auto listener = std::make_shared<DownloadListener>();
    listener->holdPieces();
    listener->allowPieces(3);
    const IHttpPushStreamDownloadPtr download = start(listener);
    ASSERT_TRUE(listener->waitForPiecesOffered(4));
    EXPECT_EQ(download->cancel().getCode(), QDError::eNoError);
    listener->allowPieces(1000);
    // The held piece ends on the worker's thread, which the shutdown does not wait for; the shutdown
    // returns once the notifications handed over ran, so nothing more can come after it.
    ASSERT_TRUE(listener->waitForPiecesTaken(4));
    rig_.handle().reset();
    const std::vector<std::string> heard = listener->heard();
    EXPECT_EQ(heard, (std::vector<std::string>{"headers 200", "chunks"}));
    EXPECT_EQ(listener->pieceSizes().size(), 4u);
}

}  // namespace
}  // namespace comm::http
