/*
 * Runs real file downloads against a scripted peer and checks both what the listener heard and
 * what is left in the tree's files folder. Each row of the table gets a fresh peer, a fresh folder
 * and its own provider. The cancel test checks that a cancelled download stays silent and leaves
 * the old file and no temporary one.
 */
#include "comm/http/HttpsFileDownloadRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpsPeerTest.h"
#include "comm/http/testing/HttpsProviderRig.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"
#include "tests/support/TestCertificates.h"

namespace comm::http {
namespace {

using DownloadListener = RecordingDownloadListener;
using ::testing::StartsWith;

constexpr uint32_t kDownloadTimeoutMs = 20000;
constexpr int32_t kHead = 4;

// Reads the whole file as bytes, for comparing with the expected content.
std::string contentOf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

class HttpsFileDownloadTest : public HttpsPeerTest {
protected:
    // The names in the folder downloads go to, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // directory_iterator throws when the files folder is missing; the table test recreates it
        // before each case.
        for (const auto& entry : std::filesystem::directory_iterator(tree_.path("files"))) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    platform::testing::FakeTree tree_;
};

// Only a download that succeeds changes its destination, and none leaves a temporary file behind.
TEST_F(HttpsFileDownloadTest, OnlyASuccessfulDownloadReplacesTheFile) {
    const std::string big = bodyOf(10000);
    // One scripted response with the request's method, where the download goes, what was there
    // before, and what the listener and the file show after.
    struct Case {
        const char* what;
        std::string response;
        int32_t method;        // 0 GET, 4 HEAD
        const char* target;    // relative to the tree
        const char* existing;  // the destination's content before; null: none
        const char* heard;     // the start of the one line heard
        const char* after;     // the destination's content after; null: none
    };
    const std::string ten = big;
    // The cut case sends 6000 of the 10000 announced bytes, so the old content must survive; the
    // HEAD case announces 10000 bytes but sends none and must create no file; in the last case the
    // destination is itself a folder.
    const Case cases[] = {
        {"10000 bytes", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10000\r\n\r\n" + big, 0,
         "files/out", "old", "downloaded 200", ten.c_str()},
        {"an empty body", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 0, "files/out",
         "old", "downloaded 200", ""},
        {"404", "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 7\r\n\r\nmissing", 0,
         "files/out", "old", "refused 404 missing", "old"},
        {"HEAD", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10000\r\n\r\n", kHead, "files/out",
         nullptr, "downloaded 200", nullptr},
        {"a connection cut after some pieces",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10000\r\n\r\n" + big.substr(0, 6000), 0,
         "files/out", "old", "failure 2014", "old"},
        {"a missing folder", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello", 0,
         "files/none/out", nullptr, "failure 2010", nullptr},
        {"a folder in the way", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello", 0,
         "files/out", nullptr, "failure 2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer for each case, as each one closes its connection after its single answer.
        serveAnew({{peers::PeerAction::awaitRequest(), peers::PeerAction::send(c.response),
                    peers::PeerAction::close()}});
        // Clears what the previous case left, temporary files included, so the count at the end
        // sees only this case.
        std::filesystem::remove_all(tree_.path("files"));
        tree_.makeFolder("files");
        const std::string target = tree_.path(c.target);
        // That case is recognised by its description; it has no existing content and makes the
        // destination a folder instead.
        const bool folderInTheWay = std::string(c.what) == "a folder in the way";
        if (folderInTheWay) {
            tree_.makeFolder(c.target);
        } else if (c.existing != nullptr) {
            tree_.writeFile(c.target, c.existing);
        }
        IHttpFileDownloadProviderPtr provider;
        ASSERT_EQ(HttpsIoProviderFactory()
                      .createFileDownloadProvider(rig_.handle(), rig_.servers(), provider)
                      .getCode(),
                  QDError::eNoError);
        HttpRequest request = HttpsProviderRig::get("/file");
        // Every case asks for /file; only the method varies.
        request.method = c.method;
        const auto listener = std::make_shared<DownloadListener>();
        IHttpFileDownloadPtr download;
        ASSERT_EQ(provider
                      ->createFileDownload(request, nullptr, kDownloadTimeoutMs, false,
                                           QDString(target.c_str()), listener, download)
                      .getCode(),
                  QDError::eNoError);
        // The listener hears on the session's Notify worker, so the checks wait for its outcome
        // first.
        ASSERT_TRUE(listener->waitForOutcome());
        const std::vector<std::string> heard = listener->heard();
        // A download tells exactly one of success, refusal or failure.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_THAT(heard[0], StartsWith(c.heard));
        if (folderInTheWay) {
            // The failed open must leave the folder in the way untouched.
            EXPECT_TRUE(std::filesystem::is_directory(target));
        } else {
            // after is null exactly where no file may exist once the case ends.
            EXPECT_EQ(std::filesystem::exists(target), c.after != nullptr);
            if (c.after != nullptr) {
                EXPECT_EQ(contentOf(target), c.after);
            }
        }
        // Nothing else: no temporary file was left.
        EXPECT_EQ(names().size(), std::filesystem::exists(tree_.path("files/out")) ? 1u : 0u);
    }
}

TEST_F(HttpsFileDownloadTest, ACancelledDownloadIsSilentAndLeavesTheFileAsItWas) {
    // The peer sends 5000 of the 10000 announced bytes and has no close step, so the download is
    // still reading its body when cancelled.
    serve({{peers::PeerAction::awaitRequest(),
            peers::PeerAction::send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10000\r\n\r\n" +
                                    bodyOf(5000))}});
    tree_.writeFile("files/out", "old");
    IHttpFileDownloadProviderPtr provider;
    ASSERT_EQ(HttpsIoProviderFactory()
                  .createFileDownloadProvider(rig_.handle(), rig_.servers(), provider)
                  .getCode(),
              QDError::eNoError);
    const auto listener = std::make_shared<DownloadListener>();
    IHttpFileDownloadPtr download;
    ASSERT_EQ(provider
                  ->createFileDownload(HttpsProviderRig::get("/file"), nullptr, kDownloadTimeoutMs, false,
                                       QDString(tree_.path("files/out").c_str()), listener, download)
                  .getCode(),
              QDError::eNoError);
    // Cancel only after the peer has sent its part, so some of the body may already be in the
    // temporary file.
    ASSERT_TRUE(peer_->waitDone());
    EXPECT_EQ(download->cancel().getCode(), QDError::eNoError);
    download.reset();
    // Both handles are dropped before the session shuts down.
    provider.reset();
    // The shutdown returns once the notifications handed over ran and the request is gone.
    rig_.handle().reset();
    rig_.close();
    // A cancelled download tells its listener nothing, not even a failure.
    EXPECT_TRUE(listener->heard().empty());
    EXPECT_EQ(contentOf(tree_.path("files/out")), "old");
    // Only the original file remains: the temporary one was removed.
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

}  // namespace
}  // namespace comm::http
