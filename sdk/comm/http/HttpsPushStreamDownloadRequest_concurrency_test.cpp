#include "comm/http/HttpsPushStreamDownloadRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpsPeerTest.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDEvent.h"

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
    // Starts the download of a 1 MiB body whose listener holds its fourth piece, and returns once the
    // worker is inside that piece.
    IHttpPushStreamDownloadPtr startHeldInTheFourthPiece(const std::shared_ptr<DownloadListener>& listener) {
        serve({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(answer(bodyOf(1 << 20)))}});
        listener->holdPieces();
        listener->allowPieces(3);
        const IHttpPushStreamDownloadPtr download = start(listener);
        EXPECT_TRUE(listener->waitForPiecesOffered(4));
        return download;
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
    const auto listener = std::make_shared<DownloadListener>();
    const IHttpPushStreamDownloadPtr download = startHeldInTheFourthPiece(listener);
    EXPECT_EQ(download->cancel().getCode(), QDError::eNoError);
    listener->allowPieces(1000);
    ASSERT_TRUE(listener->waitForPiecesTaken(4));
    rig_.handle().reset();
    const std::vector<std::string> heard = listener->heard();
    EXPECT_EQ(heard, (std::vector<std::string>{"headers 200", "chunks"}));
    EXPECT_EQ(listener->pieceSizes().size(), 4u);
}

// The session's shutdown returns only once a listener inside a piece on the worker has returned, and
// no piece reaches the listener after it.
TEST_F(DownloadConcurrency, ShutdownWaitsForAListenerInsideAPiece) {
    const auto listener = std::make_shared<DownloadListener>();
    const IHttpPushStreamDownloadPtr download = startHeldInTheFourthPiece(listener);
    QDEvent shutDown("shut down", QDEvent::kManualReset, 0);
    std::thread closer([&] {
        EXPECT_EQ(rig_.handle()->shutdown().getCode(), QDError::eNoError);
        EXPECT_EQ(shutDown.set().getCode(), QDError::eNoError);
    });
    // Not a synchronisation: a shutdown that waits for the piece never ends within this time, so every
    // run passes; one that does not wait is seen here whenever it ends within it.
    EXPECT_EQ(shutDown.wait(200).getCode(), QDError::eTimeout);
    listener->allowPieces(1000);
    closer.join();
    const std::vector<uint64_t> piecesAtShutdown = listener->pieceSizes();
    EXPECT_EQ(piecesAtShutdown.size(), 4u);
    rig_.close();
    EXPECT_EQ(listener->pieceSizes(), piecesAtShutdown);
}

}  // namespace
}  // namespace comm::http
