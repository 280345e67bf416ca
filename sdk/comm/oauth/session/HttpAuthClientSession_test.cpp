/*
 * Checks the authorised session against a fake inner session and a scripted authorizer. The tests
 * cover body and cookie pass-through with failures passed up, shutdown governed by ownership, a
 * request handle surviving its session, and construction through HttpAuthProvider, including its
 * refusal of empty arguments. The fake records shutdowns and the requests it was given, so the
 * tests can drive a listener by hand.
 */
#include "comm/oauth/session/HttpAuthClientSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "comm/oauth/testing/RecordingAuthListener.h"
#include "comm/oauth/testing/ScriptedAuthorizer.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

using ::testing::HasSubstr;
using testing::RecordingAuthListener;
using testing::ScriptedAuthorizer;
using ::testing::StartsWith;

// Bodies and cookies are the inner session's: an upload made here is the one the inner session
// made, and works with its factories as well.
TEST(AuthorisedSession, BodiesAndCookiesAreTheInnerSessions) {
    const auto inner = std::make_shared<FakeHttpClientSession>();
    HttpAuthClientSession session(inner, false, std::make_shared<ScriptedAuthorizer>());

    IHttpBodyUploadPtr upload;
    ASSERT_EQ(session.createMemoryBodyUpload(QDMemBlock("abc", 3), upload).getCode(), QDError::eNoError);
    // The upload must be the fake's own type, which proves the session returned the inner
    // session's object rather than a wrapper.
    const auto memory = std::dynamic_pointer_cast<FakeHttpClientSession::MemoryUpload>(upload);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->block.getSize(), 3u);

    // Makes the fake refuse the next upload, to see the code passed up unchanged.
    inner->uploadFailure = QDError::eNoMemory;
    // Preset to the earlier upload so the test can tell that a failed call leaves the
    // out-parameter as it was.
    IHttpBodyUploadPtr untouched = upload;
    const QDResult refused = session.createMemoryBodyUpload(QDMemBlock("abc", 3), untouched);
    EXPECT_EQ(refused.getCode(), QDError::eNoMemory);
    EXPECT_THAT(refused.getText(), HasSubstr("Error returned at "));
    EXPECT_EQ(untouched, upload);
    // The inner session's own refusals, passed up.
    IHttpBodyComposerPtr composer;
    // The fake does not implement a composer, and its code passes up as is.
    EXPECT_EQ(session.createBodyComposer(composer).getCode(), QDError::eNotImplemented);

    QDString cookies;
    ASSERT_EQ(session.getCookies("api.test", "/me", true, true, cookies).getCode(), QDError::eNoError);
    // The fake echoes host and path into the cookie string, which shows the arguments reached it.
    EXPECT_STREQ(cookies.c_str(), "cookies api.test /me");
}

// Only an owning session shuts the inner one down, at its shutdown and at its end.
TEST(AuthorisedSession, ShutsTheInnerSessionDownOnlyWhenItOwnsIt) {
    const auto inner = std::make_shared<FakeHttpClientSession>();
    {
        HttpAuthClientSession session(inner, false, std::make_shared<ScriptedAuthorizer>());
        // Non-owning: success is reported, yet the inner shutdown count stays 0 even after the
        // destructor runs.
        EXPECT_EQ(session.shutdown().getCode(), QDError::eNoError);
    }
    EXPECT_EQ(inner->shutdowns.load(), 0);
    {
        HttpAuthClientSession session(inner, true, std::make_shared<ScriptedAuthorizer>());
        // The explicit shutdown counts 1, and the destructor at the end of the scope counts again,
        // giving 2.
        EXPECT_EQ(session.shutdown().getCode(), QDError::eNoError);
        EXPECT_EQ(inner->shutdowns.load(), 1);
    }
    EXPECT_EQ(inner->shutdowns.load(), 2);
}

// The requests handed out live by their handles alone: the session may go first.
TEST(AuthorisedSession, ARequestOutlivesItsSession) {
    const auto inner = std::make_shared<FakeHttpClientSession>();
    const auto listener = std::make_shared<RecordingAuthListener>();
    IHttpExchangePtr exchange;
    {
        // The session lives only in this scope and is destroyed before the answer arrives.
        HttpAuthClientSession session(inner, false, std::make_shared<ScriptedAuthorizer>());
        HttpRequest request;
        request.uri = "https://api.test/me";
        ASSERT_EQ(
            session.createExchangeRequest(request, nullptr, 1000, false, false, nullptr, listener, exchange)
                .getCode(),
            QDError::eNoError);
    }
    HttpResponse response;
    response.statusCode = 204;
    // Drives the listener the fake recorded for the last request, as if the inner session had
    // answered 204.
    EXPECT_EQ(inner->last().listener->onExchangeSuccess(response, QDMemBlock()).getCode(), QDError::eNoError);
    // The caller's listener still receives the answer through the authorised request after the
    // session is gone.
    EXPECT_EQ(listener->log.lines(), std::vector<std::string>{"answer 204 "});
}

TEST(AuthorisedSession, TheProviderBuildsItOverASessionAndAnAuthorizer) {
    HttpAuthProvider provider;
    const auto inner = std::make_shared<FakeHttpClientSession>();
    const auto authorizer = std::make_shared<ScriptedAuthorizer>();

    httpclient::IHttpClientSessionPtr session;
    ASSERT_EQ(provider.createAuthorizedClientSession(inner, true, authorizer, session).getCode(),
              QDError::eNoError);
    ASSERT_NE(std::dynamic_pointer_cast<HttpAuthClientSession>(session), nullptr);
    // Dropping the only reference destroys the owning session, and its destructor shuts the inner
    // session down once.
    session.reset();
    EXPECT_EQ(inner->shutdowns.load(), 1);

    struct Case {
        const char* name;
        httpclient::IHttpClientSessionPtr inner;
        IHttpAuthorizerPtr authorizer;
        const char* check;
    };
    const Case cases[] = {
        {"no inner session", nullptr, authorizer, "Parameter check \"innerSession != nullptr\" failed at "},
        {"no authorizer", inner, nullptr, "Parameter check \"authorizer != nullptr\" failed at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a live session so each refused call can be seen to leave the out-parameter
        // untouched.
        httpclient::IHttpClientSessionPtr untouched = inner;
        const QDResult refused =
            provider.createAuthorizedClientSession(c.inner, false, c.authorizer, untouched);
        // Either empty argument is refused with eBadParameter, and the text names the failed
        // parameter check.
        EXPECT_EQ(refused.getCode(), QDError::eBadParameter);
        EXPECT_THAT(refused.getText(), StartsWith(c.check));
        EXPECT_EQ(untouched, inner);
    }
}

}  // namespace
}  // namespace comm::http::auth
