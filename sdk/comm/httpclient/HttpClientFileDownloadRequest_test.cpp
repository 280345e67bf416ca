/*
 * Drives three file downloads through the rig's recording factory and caller. A refused 302 is
 * followed onto a second inner download that keeps the file path. A 302 taken as success is
 * reported as it is. A refused 404 reaches the caller with its body. A cancel is forwarded to the
 * inner handle, and a failure that comes after it is still reported.
 */
#include "comm/httpclient/HttpClientFileDownloadRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "comm/httpclient/testing/ClientRequestRig.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {
namespace {

using ::testing::ElementsAre;

TEST(ClientFileDownload, OnlyRefusedAnswersAreTestedForRedirects) {
    ClientRequestRig rig;
    http::IHttpFileDownloadPtr download;
    ASSERT_EQ(rig.fileDownload("https://server.test/a", "/tmp/body.bin", download).getCode(),
              QDError::eNoError);
    // waitFor(n) blocks until the factory has made n inner downloads and returns the nth one's
    // record.
    const auto first = rig.factory->waitFor(1);
    EXPECT_EQ(first.kind, "file");
    EXPECT_EQ(first.path, "/tmp/body.bin");
    EXPECT_FALSE(first.useCookies);
    ClientRequestRig::delivered(first.file->onDownloadRefused(
        ClientRequestRig::responseOf(302, {{"Location", "https://server.test/b"}}),
        ClientRequestRig::blockOf("moved")));

    // The followed redirect shows up as a second inner download, its request URI the Location's
    // path.
    const auto second = rig.factory->waitFor(2);
    EXPECT_EQ(second.path, "/tmp/body.bin");
    EXPECT_EQ(second.request.uri, QDString("/b"));
    // A download that was taken is the outcome, whatever its status.
    ClientRequestRig::delivered(second.file->onDownloadSuccess(
        ClientRequestRig::responseOf(302, {{"Location", "https://server.test/c"}})));
    // Only the success is reported; the refused 302 that was followed gives the caller nothing.
    EXPECT_THAT(rig.caller->waitFor(1), ElementsAre("downloaded 302"));

    http::IHttpFileDownloadPtr refused;
    ASSERT_EQ(rig.fileDownload("https://server.test/d", "/tmp/d.bin", refused).getCode(), QDError::eNoError);
    ClientRequestRig::delivered(rig.factory->waitFor(3).file->onDownloadRefused(
        ClientRequestRig::responseOf(404), ClientRequestRig::blockOf("missing")));
    http::IHttpFileDownloadPtr failing;
    ASSERT_EQ(rig.fileDownload("https://server.test/e", "/tmp/e.bin", failing).getCode(), QDError::eNoError);
    const auto last = rig.factory->waitFor(4);
    EXPECT_EQ(failing->cancel().getCode(), QDError::eNoError);
    // The cancel reaches the inner download's handle exactly once.
    EXPECT_EQ(last.handle->cancels(), 1);
    // A failure arriving after the cancel still reaches the caller, since the request does not
    // filter it.
    ClientRequestRig::delivered(last.file->handleFailure(QDResult(QDError::eDiskFull, "Disk full")));
    EXPECT_THAT(rig.caller->waitFor(3),
                ElementsAre("downloaded 302", "refused 404 missing", "failure 2015 Disk full"));
}

}  // namespace
}  // namespace comm::httpclient
