/*
 * Tests the client session and its provider against a real HTTP session provider: how the shared
 * client session lives between initialize and terminate, when a client session shuts its HTTP
 * session down, and which calls pass straight through to the HTTP layer. Each test runs with an
 * HttpSessionRig. The fixture's tear-down terminates both providers, so a shared session left by
 * one test does not reach the next.
 */
#include "comm/httpclient/HttpClientSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/http/HttpSessionProvider.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ClientSessionTest : public ::testing::Test {
protected:
    // Terminates in the reverse order of set-up, because the shared client session is initialized
    // over the shared HTTP session.
    void TearDown() override {
        HttpClientSessionProvider::terminate();
        http::HttpSessionProvider::terminate();
    }

    // Whether session still takes work.
    static bool running(const http::IHttpSessionOpaquePtr& session) {
        // The idle time-out is only a probe and its value is discarded; a session that has been
        // shut down answers with a code other than eNoError.
        uint32_t seconds = 0;
        return session->getServerIdleTimeout(seconds).getCode() == QDError::eNoError;
    }

    http::HttpSessionRig rig_;
    HttpClientSessionProvider provider_;
};

TEST_F(ClientSessionTest, SharedClientSessionLivesFromInitializeToTerminateOverTheSharedSession) {
    // Pre-filled with a non-null session so the check below shows that the provider writes null
    // before initialize.
    IHttpClientSessionPtr before = std::make_shared<HttpClientSession>(nullptr, false);
    ASSERT_EQ(provider_.getSharedClientSession(before).getCode(), QDError::eNoError);
    EXPECT_EQ(before, nullptr);

    ASSERT_EQ(http::HttpSessionProvider::initialize(0).getCode(), QDError::eNoError);
    http::IHttpSessionOpaquePtr shared;
    ASSERT_EQ(http::HttpSessionProvider().getSharedSession(shared).getCode(), QDError::eNoError);
    ASSERT_EQ(HttpClientSessionProvider::initialize().getCode(), QDError::eNoError);
    IHttpClientSessionPtr first;
    ASSERT_EQ(provider_.getSharedClientSession(first).getCode(), QDError::eNoError);
    ASSERT_NE(first, nullptr);

    // A second initialize answers eTooMany and keeps the first session, which is why stillFirst
    // equals first.
    const QDResult again = HttpClientSessionProvider::initialize();
    EXPECT_EQ(again.getCode(), QDError::eTooMany);
    EXPECT_THAT(again.getText(), StartsWith("Shared HTTP client session already initialized at "));
    IHttpClientSessionPtr stillFirst;
    ASSERT_EQ(provider_.getSharedClientSession(stillFirst).getCode(), QDError::eNoError);
    EXPECT_EQ(stillFirst, first);

    // After terminate the provider hands out null, and dropping the last references to the old
    // client session leaves the shared HTTP session running.
    HttpClientSessionProvider::terminate();
    IHttpClientSessionPtr afterEnd;
    ASSERT_EQ(provider_.getSharedClientSession(afterEnd).getCode(), QDError::eNoError);
    EXPECT_EQ(afterEnd, nullptr);
    first.reset();
    stillFirst.reset();
    EXPECT_TRUE(running(shared));

    // Initialize works again once terminate has run.
    ASSERT_EQ(HttpClientSessionProvider::initialize().getCode(), QDError::eNoError);
    IHttpClientSessionPtr second;
    ASSERT_EQ(provider_.getSharedClientSession(second).getCode(), QDError::eNoError);
    EXPECT_NE(second, nullptr);
}

TEST_F(ClientSessionTest, OnlyAnOwningClientSessionShutsItsSessionDown) {
    for (const bool owns : {false, true}) {
        SCOPED_TRACE(owns ? "owning" : "not owning");
        http::IHttpSessionOpaquePtr session;
        ASSERT_EQ(http::HttpSessionProvider().createSession(0, session).getCode(), QDError::eNoError);
        // Pre-filled so that the check below proves createClientSession replaced it.
        IHttpClientSessionPtr client = std::make_shared<HttpClientSession>(nullptr, false);
        const IHttpClientSessionPtr kept = client;
        ASSERT_EQ(provider_.createClientSession(session, owns, client).getCode(), QDError::eNoError);
        ASSERT_NE(client, kept);

        // Shutdown answers eNoError both times; only the owning pass stops the session.
        EXPECT_EQ(client->shutdown().getCode(), QDError::eNoError);
        EXPECT_EQ(running(session), !owns);
        EXPECT_EQ(client->shutdown().getCode(), QDError::eNoError);
        // Dropping the client session changes nothing more.
        client.reset();
        EXPECT_EQ(running(session), !owns);
        // Clean-up; the result is ignored because the owning pass has already shut the session
        // down.
        static_cast<void>(session->shutdown());
    }

    http::IHttpSessionOpaquePtr session;
    ASSERT_EQ(http::HttpSessionProvider().createSession(0, session).getCode(), QDError::eNoError);
    IHttpClientSessionPtr owner;
    ASSERT_EQ(provider_.createClientSession(session, true, owner).getCode(), QDError::eNoError);
    // Dropping an owning client session without calling shutdown still stops its session.
    owner.reset();
    EXPECT_FALSE(running(session));
}

TEST_F(ClientSessionTest, CookiesAndBodiesComeFromTheLayerBelow) {
    http::IHttpSessionOpaquePtr session;
    ASSERT_EQ(http::HttpSessionProvider().createSession(0, session).getCode(), QDError::eNoError);
    HttpClientSession client(session, true);

    // No cookie is stored yet, so getCookies succeeds and leaves the pre-filled "kept" as it was.
    QDString cookies("kept");
    EXPECT_EQ(client.getCookies(QDString("server.test"), QDString("/"), true, true, cookies).getCode(),
              QDError::eNoError);
    EXPECT_EQ(cookies, QDString("kept"));

    http::IHttpBodyUploadPtr upload;
    ASSERT_EQ(client.createMemoryBodyUpload(QDMemBlock("hello", 5), upload).getCode(), QDError::eNoError);
    http::IHttpBodyReaderPtr reader;
    ASSERT_EQ(upload->createBodyReader(reader).getCode(), QDError::eNoError);
    EXPECT_EQ(http::readBack(*reader, 4096).bytes, "hello");
    http::IHttpBodyComposerPtr composer;
    EXPECT_EQ(client.createBodyComposer(composer).getCode(), QDError::eNoError);
    EXPECT_NE(composer, nullptr);

    // Both failing factories below leave upload untouched.
    const http::IHttpBodyUploadPtr before = upload;
    const QDResult noStream = client.createStreamBodyUpload(nullptr, upload);
    EXPECT_EQ(noStream.getCode(), QDError::eBadParameter);
    EXPECT_THAT(noStream.getText(), HasSubstr("Error returned at "));
    EXPECT_EQ(client.createFileBodyUpload(QDString("/nonexistent/body"), upload).getCode(),
              QDError::eNotFound);
    EXPECT_EQ(upload, before);

    // After shutdown, getCookies answers eBadState, but the body factories still succeed.
    ASSERT_EQ(client.shutdown().getCode(), QDError::eNoError);
    const QDResult afterEnd = client.getCookies(QDString("server.test"), QDString("/"), true, true, cookies);
    EXPECT_EQ(afterEnd.getCode(), QDError::eBadState);
    EXPECT_THAT(afterEnd.getText(), HasSubstr("Error returned at "));
    EXPECT_EQ(client.createEmptyBodyUpload(upload).getCode(), QDError::eNoError);
}

}  // namespace
}  // namespace comm::httpclient
