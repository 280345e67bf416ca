/*
 * Runs four push-stream downloads through the rig. A refused 303 is followed to another host after
 * the redirect listener is asked. The new download's head and two pieces reach the caller in
 * order. A cancel while the body streams reaches the inner handle, and the end still arrives. A
 * refused 500 and a failure are each reported.
 */
#include "comm/httpclient/HttpClientPushStreamDownloadRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "comm/httpclient/testing/ClientRequestRig.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {
namespace {

using ::testing::ElementsAre;

TEST(ClientPushStreamDownload, HeadAndPiecesPassOnAndARefusedRedirectIsFollowed) {
    ClientRequestRig rig;
    // The recording redirect listener keeps each redirect it is asked about and answers eNoError;
    // the test expects the 303 to be followed.
    const auto redirects = std::make_shared<RecordingRedirectListener>(QDError::eNoError);
    http::IHttpPushStreamDownloadPtr download;
    ASSERT_EQ(rig.pushStream(1, "https://server.test/a", download, redirects).getCode(), QDError::eNoError);
    const auto first = rig.factory->waitFor(1);
    EXPECT_EQ(first.kind, "stream");
    ClientRequestRig::delivered(first.stream->onDownloadRefused(
        ClientRequestRig::responseOf(303, {{"Location", "https://other.test/b"}}),
        ClientRequestRig::blockOf("see other")));

    // The redirect to other.test made a second inner download addressed to the Location's host.
    const auto second = rig.factory->waitFor(2);
    EXPECT_EQ(second.request.method, 0);
    EXPECT_EQ(second.request.host, QDString("other.test"));
    ClientRequestRig::delivered(second.stream->onResponseHeaders(ClientRequestRig::responseOf(200)));
    ClientRequestRig::delivered(second.stream->onBodyChunk(ClientRequestRig::blockOf("abc")));
    ClientRequestRig::delivered(second.stream->onBodyChunk(ClientRequestRig::blockOf("def")));
    // The handle stays while the body streams: a cancel reaches the inner download.
    EXPECT_EQ(download->cancel().getCode(), QDError::eNoError);
    EXPECT_EQ(second.handle->cancels(), 1);
    // The end of the body arrives after the cancel and is still reported.
    ClientRequestRig::delivered(second.stream->onDownloadSuccess());
    // Four events, none of them for the followed 303.
    EXPECT_THAT(rig.caller->waitFor(4), ElementsAre("headers 200", "chunk abc", "chunk def", "done"));
    EXPECT_THAT(redirects->asked(), ElementsAre("303 https://other.test/b"));

    http::IHttpPushStreamDownloadPtr failing;
    ASSERT_EQ(rig.pushStream(0, "https://server.test/c", failing).getCode(), QDError::eNoError);
    const auto third = rig.factory->waitFor(3);
    // A refused 500 with no Location is reported to the caller with its body.
    ClientRequestRig::delivered(third.stream->onDownloadRefused(ClientRequestRig::responseOf(500),
                                                                ClientRequestRig::blockOf("oops")));
    http::IHttpPushStreamDownloadPtr broken;
    ASSERT_EQ(rig.pushStream(0, "https://server.test/d", broken).getCode(), QDError::eNoError);
    ClientRequestRig::delivered(
        rig.factory->waitFor(4).stream->handleFailure(QDResult(QDError::eIOError, "Reset")));
    // All six events reach the one recording caller in the order they were delivered.
    EXPECT_THAT(rig.caller->waitFor(6), ElementsAre("headers 200", "chunk abc", "chunk def", "done",
                                                    "refused 500 oops", "failure 2010 Reset"));
}

}  // namespace
}  // namespace comm::httpclient
