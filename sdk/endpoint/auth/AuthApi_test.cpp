/*
 * Tests for AuthApi, run against a RecordingAuthProvider that logs one line per call it receives,
 * or against no provider to stand for a library that was never started. The fixture's rows show
 * the order of checks in the factories: arguments first, then 2007 without a provider, then 2005
 * for a session the host made, and only after that the provider. Later tests cover passing on the
 * provider's failures, the client identity captured at making time, authorised sessions, objects
 * made across a run-number advance, the lifetime of auto-login requests, and the adapters that
 * carry requests to host sources. startProvider sets the shared HttpAuthProviderHolder and
 * TearDown clears it; tests that need HttpSessionProviderHolder set it themselves and clear it
 * before they end.
 */
#include "endpoint/auth/AuthApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <functional>
#include <memory>
#include <string>

#include "comm/http/HttpSessionProvider.h"
#include "comm/oauth/testing/FakeHttpClientSession.h"
#include "endpoint/auth/CredentialsSourceAdapter.h"
#include "endpoint/auth/HttpAuthProviderHolder.h"
#include "endpoint/auth/OAuthCodeGrantSourceAdapter.h"
#include "endpoint/auth/testing/HostCallbacks.h"
#include "endpoint/auth/testing/HostSources.h"
#include "endpoint/auth/testing/RecordingAuthProvider.h"
#include "endpoint/auth/testing/RecordingGrantConsumers.h"
#include "endpoint/http/HttpApi.h"
#include "endpoint/http/HttpSession.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/http/testing/RecordingResponseHandlers.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vantor::types::RefPtr;

// A session a host made itself: the OAuth layer has nothing to send its requests through.
class HostSession : public sdk::api::types::RefCounted<vantor::http::IHttpSession> {
public:
    // Both sends answer 2018 and report nothing. The tests pass this session only to see the
    // factories refuse it, and after a start the provider records no call for it, so these methods
    // are not reached there.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpSimpleResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2018;
    }
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpStreamResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2018;
    }
};

// An authoriser a host made itself.
class HostAuthorizer : public sdk::api::types::RefCounted<vantor::auth::IHttpAuthorizer> {
public:
    // Each method answers 2018. This authoriser exists only to be refused:
    // createAuthorizedHttpSession and requestAutoLoginUrl answer 2005 for it once started, and
    // 2007 before.
    vantor::RCode requestTokenAgent(vantor::auth::IHttpTokenConsumer*) override { return 2018; }
    vantor::RCode getPersistentState(vantor::types::IMemBlock*&) override { return 2018; }
    vantor::RCode revoke(vantor::auth::IOAuthRevokeHandler*) override { return 2018; }
    vantor::RCode addDelegate(vantor::auth::IHttpAuthUpdateListener*) override { return 2018; }
    vantor::RCode removeDelegate(vantor::auth::IHttpAuthUpdateListener*) override { return 2018; }
};

// The factories over a provider that records what reaches it, with a session of the library's and one
// of the host's.
class AuthApiFactoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Wrapping the fake client session together with the current run number makes this a
        // session of the library's, so it passes the session check that hostSession_ fails.
        session_.ref() = sdk::api::types::makeRetained<http::HttpSession>(
            std::make_shared<comm::http::auth::FakeHttpClientSession>(), sdk::api::RunNumber::current());
        hostSession_.ref() = sdk::api::types::makeRetained<HostSession>();
        // The adapters are made before any provider is set, which shows they need no started
        // library. The references they hand out are held in codeSource_ and credentialsSource_,
        // and the rows use those references.
        ASSERT_EQ(AuthApi::createCustomOAuthCodeGrantSourceAdapter(&codeHost_, codeSource_.ref()), 2000u);
        ASSERT_EQ(AuthApi::createCustomCredentialsSourceAdapter(&credentialsHost_, credentialsSource_.ref()),
                  2000u);
        // The identity "client" shows up in every expected provider line of rows(), between the
        // revoke URI and the scope.
        AuthApi::setClientIdentity("client");
    }
    // Clearing the provider here means the next test begins uninitialised, as
    // AnswerNotInitializedBeforeTheSessionCheck requires for its first loop.
    void TearDown() override { HttpAuthProviderHolder::set(nullptr); }

    // Every factory call with the session given, each row changing one argument of a valid call.
    struct Row {
        std::string name;
        std::function<vantor::RCode(vantor::http::IHttpSession*)> call;
        vantor::RCode expected;
        std::string reached;  // the provider's line, or empty when it must not be called
    };
    std::vector<Row> rows() {
        // Each closure builds its own RefPtr for the authoriser, so whatever a successful call
        // makes is released as soon as the call returns; only the return code and the provider's
        // log are kept.
        const auto password = [](const char* token, const char* revoke, const char* scope, const void* data,
                                 size_t size, vantor::auth::ICredentialsSource* source) {
            return [=](vantor::http::IHttpSession* session) {
                RefPtr<vantor::auth::IHttpAuthorizer> made;
                return AuthApi::createOAuthCredentialsAuthorizer(session, token, revoke, scope, data, size,
                                                                 source, made.ref());
            };
        };
        // The mode is an int cast to ERedirectMode so that a row can pass 3, which both code-grant
        // factories refuse with 2005. Modes 0, 1 and 2 are accepted and appear in the provider
        // line as mode=N.
        const auto code = [](const char* grant, const char* redirect, int mode, const char* scope,
                             const void* data, size_t size, vantor::auth::IOAuthCodeGrantSource* source) {
            return [=](vantor::http::IHttpSession* session) {
                RefPtr<vantor::auth::IHttpAuthorizer> made;
                return AuthApi::createOAuthCodeGrantAuthorizer(
                    session, grant, "https://s/token", "https://s/revoke", redirect,
                    static_cast<vantor::auth::ERedirectMode>(mode), scope, data, size, source, made.ref());
            };
        };
        // Every argument but the authorisation code and the redirect mode is fixed, so each
        // codeToken row varies only those two.
        const auto codeToken = [](const char* authCode, int mode) {
            return [=](vantor::http::IHttpSession* session) {
                RefPtr<vantor::auth::IHttpAuthorizer> made;
                return AuthApi::createOAuthCodeGrantTokenAuthorizer(
                    session, "https://s/grant", "https://s/token", "https://s/revoke", "https://app/done",
                    static_cast<vantor::auth::ERedirectMode>(mode), "read", authCode, made.ref());
            };
        };
        auto* const credentials = credentialsSource_.get();
        auto* const grant = codeSource_.get();
        const char* const token = "https://s/token";
        const char* const revoke = "https://s/revoke";
        const char bytes[] = "xyz";
        // A provider line lists the kind, the URIs, the client identity, then the scope, or "-"
        // when it is empty or null, then state= followed by the state size and "secure". For
        // example, the row "password, empty scope" logs "client - state=0". A null scope is
        // refused for the password factory but accepted for the code factory, where it logs "-".
        const std::string passwordLine = "password https://s/token https://s/revoke client read";
        const std::string codeLine =
            "code https://s/grant https://s/token https://s/revoke client https://app/done mode=0 read";
        return {
            {"password", password(token, revoke, "read", nullptr, 0, credentials), 2000,
             passwordLine + " state=0 secure"},
            {"password, empty scope", password(token, revoke, "", nullptr, 0, credentials), 2000,
             "password https://s/token https://s/revoke client - state=0 secure"},
            {"password, state", password(token, revoke, "read", bytes, 3, credentials), 2000,
             passwordLine + " state=3 secure"},
            {"password, size without bytes", password(token, revoke, "read", nullptr, 3, credentials), 2005,
             ""},
            {"password, null token", password(nullptr, revoke, "read", nullptr, 0, credentials), 2005, ""},
            {"password, empty token", password("", revoke, "read", nullptr, 0, credentials), 2005, ""},
            {"password, null revoke", password(token, nullptr, "read", nullptr, 0, credentials), 2005, ""},
            {"password, empty revoke", password(token, "", "read", nullptr, 0, credentials), 2005, ""},
            {"password, null scope", password(token, revoke, nullptr, nullptr, 0, credentials), 2005, ""},
            {"password, null source", password(token, revoke, "read", nullptr, 0, nullptr), 2005, ""},
            {"code", code("https://s/grant", "https://app/done", 0, "read", nullptr, 0, grant), 2000,
             codeLine + " state=0 secure"},
            {"code, state", code("https://s/grant", "https://app/done", 0, "read", bytes, 3, grant), 2000,
             codeLine + " state=3 secure"},
            {"code, null scope", code("https://s/grant", "https://app/done", 0, nullptr, nullptr, 0, grant),
             2000,
             "code https://s/grant https://s/token https://s/revoke client https://app/done mode=0 - state=0 "
             "secure"},
            {"code, out of band", code("https://s/grant", "https://app/done", 2, "read", nullptr, 0, grant),
             2000,
             "code https://s/grant https://s/token https://s/revoke client https://app/done mode=2 read "
             "state=0 "
             "secure"},
            {"code, redirect mode 3",
             code("https://s/grant", "https://app/done", 3, "read", nullptr, 0, grant), 2005, ""},
            {"code, empty grant", code("", "https://app/done", 0, "read", nullptr, 0, grant), 2005, ""},
            {"code, null grant", code(nullptr, "https://app/done", 0, "read", nullptr, 0, grant), 2005, ""},
            {"code, null redirect", code("https://s/grant", nullptr, 0, "read", nullptr, 0, grant), 2005, ""},
            {"code, size without bytes",
             code("https://s/grant", "https://app/done", 0, "read", nullptr, 3, grant), 2005, ""},
            {"code, null source", code("https://s/grant", "https://app/done", 0, "read", nullptr, 0, nullptr),
             2005, ""},
            {"code token", codeToken("c0de", 1), 2000,
             "code-token https://s/grant https://s/token https://s/revoke client https://app/done mode=1 "
             "read "
             "code=c0de secure"},
            {"code token, empty code", codeToken("", 1), 2005, ""},
            {"code token, null code", codeToken(nullptr, 1), 2005, ""},
            {"code token, redirect mode 3", codeToken("c0de", 3), 2005, ""},
        };
    }

    // Setting the provider is what makes the factories count as initialised. The holder keeps the
    // shared_ptr, so the reference returned stays valid until TearDown or a test clears the
    // holder.
    testing::RecordingAuthProvider& startProvider() {
        const auto provider = std::make_shared<testing::RecordingAuthProvider>();
        HttpAuthProviderHolder::set(provider);
        return *provider;
    }

    testing::HostCodeGrantSource codeHost_;
    testing::HostCredentialsSource credentialsHost_;
    RefPtr<vantor::auth::IOAuthCodeGrantSource> codeSource_;
    RefPtr<vantor::auth::ICredentialsSource> credentialsSource_;
    RefPtr<vantor::http::IHttpSession> session_;
    RefPtr<vantor::http::IHttpSession> hostSession_;
};

// The log is cleared before each row, so a refused row must leave it empty and an accepted row
// must add exactly its one expected line.
TEST_F(AuthApiFactoriesTest, CheckTheirArgumentsBeforeReachingTheProvider) {
    testing::RecordingAuthProvider& provider = startProvider();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        provider.calls.clear();
        EXPECT_EQ(row.call(session_.get()), row.expected);
        if (row.reached.empty()) {
            EXPECT_THAT(provider.calls, IsEmpty());
        } else {
            EXPECT_THAT(provider.calls, ElementsAre(row.reached));
        }
    }
}

// Without the library: 2007 once the arguments passed. A session of the host's own: 2005 once started.
TEST_F(AuthApiFactoriesTest, AnswerNotInitializedBeforeTheSessionCheck) {
    // Before any start, a row that would succeed answers 2007 with either kind of session, while
    // an argument failure keeps its 2005. A null session answers 2005 even here, which makes it an
    // argument check rather than the session check.
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // For example, the row "password" expects 2000 and so becomes 2007, while "password, null
        // token" keeps 2005 because its argument check runs before the initialisation check.
        const vantor::RCode expected = row.expected == 2000u ? 2007u : row.expected;
        EXPECT_EQ(row.call(session_.get()), expected);
        EXPECT_EQ(row.call(hostSession_.get()), expected);
        EXPECT_EQ(row.call(nullptr), 2005u);
    }
    // Once started, the host's session turns every would-be success into 2005. The provider's log
    // stays empty, which shows the session check runs before the provider is called.
    testing::RecordingAuthProvider& provider = startProvider();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(hostSession_.get()), row.expected == 2000u ? 2005u : row.expected);
    }
    EXPECT_THAT(provider.calls, IsEmpty());
}

// The provider's failure is the factory's; nothing is handed out.
TEST_F(AuthApiFactoriesTest, PassTheProvidersFailureOn) {
    testing::RecordingAuthProvider& provider = startProvider();
    // The provider's eBadParameter reaches the caller as 2005, even though every argument passed
    // the factory's own checks.
    provider.result = QDResult(QDError::eBadParameter, "uriParser.isValid()");
    // 0x10 is a marker that is never dereferenced. Comparing made with it afterwards shows the
    // out-parameter was not written on failure.
    vantor::auth::IHttpAuthorizer* const untouched = reinterpret_cast<vantor::auth::IHttpAuthorizer*>(0x10);
    vantor::auth::IHttpAuthorizer* made = untouched;
    EXPECT_EQ(AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "http://s/token", "https://s/revoke",
                                                        "", nullptr, 0, credentialsSource_.get(), made),
              2005u);
    EXPECT_EQ(made, untouched);
    // A provider failure of eBadProtocol comes back from getPersistentStateType as 2025, and type
    // keeps the value it had before the call.
    provider.result = QDResult(QDError::eBadProtocol);
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
    EXPECT_EQ(AuthApi::getPersistentStateType("xyz", 3, type), 2025u);
    EXPECT_EQ(type, vantor::auth::eAuthTypeCodeGrant);
}

TEST_F(AuthApiFactoriesTest, TellTheTypeOfAPersistedState) {
    testing::RecordingAuthProvider& provider = startProvider();
    vantor::auth::EAuthType type = vantor::auth::eAuthTypeCodeGrant;
    // A provider type of 0 is reported as eAuthTypeCredentials. The type 7 that follows is
    // answered 2005 and leaves type as the previous call set it.
    provider.stateType = 0;
    EXPECT_EQ(AuthApi::getPersistentStateType("xyz", 3, type), 2000u);
    EXPECT_EQ(type, vantor::auth::eAuthTypeCredentials);
    provider.stateType = 7;
    EXPECT_EQ(AuthApi::getPersistentStateType("xyz", 3, type), 2005u);
    // Null data with size 0 is refused before the provider is called: the log holds only the two
    // "type 3" lines, one from each call that passed three bytes.
    EXPECT_EQ(AuthApi::getPersistentStateType(nullptr, 0, type), 2005u);
    EXPECT_THAT(provider.calls, ElementsAre("type 3", "type 3"));
    EXPECT_EQ(type, vantor::auth::eAuthTypeCredentials);
}

// Each authoriser presents the identity of its making; a null one changes nothing.
TEST_F(AuthApiFactoriesTest, HandTheClientIdentityOfTheMomentToTheProvider) {
    testing::RecordingAuthProvider& provider = startProvider();
    RefPtr<vantor::auth::IHttpAuthorizer> made;
    // The null identity that follows is ignored, so the first authoriser still presents "first".
    AuthApi::setClientIdentity("first");
    AuthApi::setClientIdentity(nullptr);
    ASSERT_EQ(AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "",
                                                        nullptr, 0, credentialsSource_.get(), made.ref()),
              2000u);
    // The first authoriser is released before the identity changes. The second line of the log
    // shows the new identity is read each time an authoriser is made.
    made.reset();
    AuthApi::setClientIdentity("second");
    ASSERT_EQ(AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "",
                                                        nullptr, 0, credentialsSource_.get(), made.ref()),
              2000u);
    EXPECT_THAT(provider.calls, ElementsAre("password https://s/t https://s/r first - state=0 secure",
                                            "password https://s/t https://s/r second - state=0 secure"));
}

// An authorised session over an authoriser of the library's; the authoriser's own client session goes
// down, which the authorised session never shuts down.
TEST_F(AuthApiFactoriesTest, WrapAuthorisersIntoAuthorisedSessions) {
    testing::RecordingAuthProvider& provider = startProvider();
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    ASSERT_EQ(
        AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "", nullptr,
                                                  0, credentialsSource_.get(), authorizer.ref()),
        2000u);
    RefPtr<vantor::http::IHttpSession> authorized;
    // The provider records this as "session owns=0", matching the rule that the authorised session
    // never shuts down the authoriser's client session.
    EXPECT_EQ(AuthApi::createAuthorizedHttpSession(authorizer.get(), authorized.ref()), 2000u);
    EXPECT_TRUE(authorized.get() != nullptr);
    RefPtr<HostAuthorizer> hostMade;
    hostMade.ref() = sdk::api::types::makeRetained<HostAuthorizer>();
    RefPtr<vantor::http::IHttpSession> refused;
    // An authoriser the host made is refused with 2005, and so is a null one, and refused is never
    // written.
    EXPECT_EQ(AuthApi::createAuthorizedHttpSession(hostMade.get(), refused.ref()), 2005u);
    EXPECT_EQ(AuthApi::createAuthorizedHttpSession(nullptr, refused.ref()), 2005u);
    EXPECT_TRUE(refused.get() == nullptr);
    EXPECT_THAT(provider.calls,
                ElementsAre("password https://s/t https://s/r client - state=0 secure", "session owns=0"));

    // Without a provider the same host authoriser gets 2007, so the initialisation check comes
    // before the ownership check.
    HttpAuthProviderHolder::set(nullptr);
    EXPECT_EQ(AuthApi::createAuthorizedHttpSession(hostMade.get(), refused.ref()), 2007u);
}

// A stop that overtakes a factory, ending while the provider makes the authoriser or the authorised
// session, leaves what the factory hands out refusing every operation with 2007, as what was made before
// the stop refuses them. Before, such an object took the number of the stopped library as its run, which
// went on until the next start: it accepted operations on the stopped layers that no stop would end.
TEST_F(AuthApiFactoriesTest, WhatAStopOvertakesRefusesItsOperations) {
    testing::RecordingAuthProvider& provider = startProvider();
    // HttpApi::createRequest needs a session provider, and the test clears it again at its end.
    http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
    RefPtr<vantor::http::IHttpRequest> request;
    ASSERT_EQ(http::HttpApi::createRequest(request.ref()), 2000u);
    ASSERT_EQ(request->setAbsoluteUri("https://s/me"), 2000u);
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    ASSERT_EQ(
        AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "", nullptr,
                                                  0, credentialsSource_.get(), authorizer.ref()),
        2000u);
    // The hook advances the run number while the provider is making the object, which behaves like
    // a stop landing in the middle of a factory call. The hook stays set, so the authorised
    // session made at 365 is made across an advance as well.
    provider.whileMaking = [] { sdk::api::RunNumber::advance(); };

    RefPtr<vantor::auth::IHttpAuthorizer> overtaken;
    ASSERT_EQ(
        AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "", nullptr,
                                                  0, credentialsSource_.get(), overtaken.ref()),
        2000u);
    testing::HostTokenConsumer consumer;
    testing::HostRevokeHandler revoke;
    // The factory returned 2000 for this authoriser, yet its operations answer 2007 like objects
    // made before a stop.
    EXPECT_EQ(overtaken->requestTokenAgent(&consumer), 2007u);
    EXPECT_EQ(overtaken->revoke(&revoke), 2007u);
    RefPtr<vantor::http::IHttpSession> authorized;
    // The authoriser was made before the first advance. The session made from it still succeeds,
    // and only its sends are refused.
    ASSERT_EQ(AuthApi::createAuthorizedHttpSession(authorizer.get(), authorized.ref()), 2000u);
    http::testing::RecordingSimpleHandler simple;
    http::testing::RecordingStreamHandler stream;
    RefPtr<vantor::http::IHttpActiveRequest> simpleActive;
    RefPtr<vantor::http::IHttpActiveRequest> streamActive;
    EXPECT_EQ(authorized->sendSimpleRequest(request.get(), 1000, nullptr, &simple, simpleActive.ref()),
              2007u);
    EXPECT_EQ(authorized->sendStreamRequest(request.get(), 1000, nullptr, &stream, streamActive.ref()),
              2007u);
    // Both sends were refused with their out-parameters left unwritten. The lines that follow
    // check that no consumer, revoke handler or response handler heard anything.
    EXPECT_TRUE(simpleActive.get() == nullptr && streamActive.get() == nullptr);
    EXPECT_THAT(consumer.heard.lines(), IsEmpty());
    EXPECT_THAT(revoke.heard.lines(), IsEmpty());
    EXPECT_THAT(simple.log.lines(), IsEmpty());
    EXPECT_THAT(stream.log.lines(), IsEmpty());
    http::HttpSessionProviderHolder::set(nullptr);
}

// The arguments first, then 2007 without the library, then 2005 for an authoriser of the host's.
TEST_F(AuthApiFactoriesTest, RequestAutoLoginUrlOnlyWithEverythingItNeeds) {
    RefPtr<HostAuthorizer> hostMade;
    hostMade.ref() = sdk::api::types::makeRetained<HostAuthorizer>();
    testing::HostAutoLoginHandler handler;
    const struct {
        const char* name;
        vantor::auth::IHttpAuthorizer* authorizer;
        const char* service;
        const char* target;
        vantor::auth::utility::IAutoLoginUrlHandler* handler;
    } refused[] = {
        {"no authoriser", nullptr, "https://s/auto", "https://t/", &handler},
        {"no service", hostMade.get(), nullptr, "https://t/", &handler},
        {"empty service", hostMade.get(), "", "https://t/", &handler},
        {"no target", hostMade.get(), "https://s/auto", nullptr, &handler},
        {"empty target", hostMade.get(), "https://s/auto", "", &handler},
        {"no handler", hostMade.get(), "https://s/auto", "https://t/", nullptr},
    };
    // Each case lacks one thing or leaves it empty. Even with a host authoriser and no provider
    // started, the answer is 2005, so the argument checks run before the 2007 check.
    for (const auto& c : refused) {
        RefPtr<vantor::http::IHttpActiveRequest> request;
        EXPECT_EQ(AuthApi::requestAutoLoginUrl(c.authorizer, c.service, c.target, c.handler, request.ref()),
                  2005u)
            << c.name;
    }
    // With every argument present and nothing started, the answer is 2007.
    RefPtr<vantor::http::IHttpActiveRequest> request;
    EXPECT_EQ(
        AuthApi::requestAutoLoginUrl(hostMade.get(), "https://s/auto", "https://t/", &handler, request.ref()),
        2007u);
    // Starting both providers leaves only the ownership check, which refuses the host's authoriser
    // with 2005.
    http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
    startProvider();
    EXPECT_EQ(
        AuthApi::requestAutoLoginUrl(hostMade.get(), "https://s/auto", "https://t/", &handler, request.ref()),
        2005u);
    http::HttpSessionProviderHolder::set(nullptr);
    EXPECT_TRUE(request.get() == nullptr);
    EXPECT_THAT(handler.heard.lines(), IsEmpty());
}

// An aborted auto-login request lets go of its handler and of the authorised session's request; one
// the host let go of without an abort still hears its outcome, and then the same goes.
TEST_F(AuthApiFactoriesTest, AnAutoLoginRequestEndsWithItsAbortOrItsOutcome) {
    testing::RecordingAuthProvider& provider = startProvider();
    http::HttpSessionProviderHolder::set(std::make_shared<comm::http::HttpSessionProvider>());
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    ASSERT_EQ(
        AuthApi::createOAuthCredentialsAuthorizer(session_.get(), "https://s/t", "https://s/r", "", nullptr,
                                                  0, credentialsSource_.get(), authorizer.ref()),
        2000u);
    for (const bool aborted : {true, false}) {
        SCOPED_TRACE(aborted ? "aborted" : "let go");
        testing::HostAutoLoginHandler handler;
        RefPtr<vantor::http::IHttpActiveRequest> request;
        ASSERT_EQ(AuthApi::requestAutoLoginUrl(authorizer.get(), "https://s/auto", "https://t/", &handler,
                                               request.ref()),
                  2000u);
        // The newest authorised client session recorded by the provider is the one the auto-login
        // request sent through. Its last record holds the exchange and the listener the request
        // registered.
        const std::shared_ptr<comm::http::auth::FakeHttpClientSession> sent =
            provider.authorizedSessions.back();
        std::weak_ptr<comm::http::IHttpExchange> exchange;
        comm::http::IHttpExchangeListenerPtr listener;
        {
            const comm::http::auth::FakeHttpClientSession::Record record = sent->last();
            exchange = record.exchange;
            listener = record.listener;
        }
        if (aborted) {
            request->abort();
        }
        request.reset();
        // Only the request that was let go without an abort gets an answer. A 200 whose JSON body
        // carries a url reaches the handler as "url", then the target, then the url received.
        if (!aborted) {
            comm::http::HttpResponse answer;
            answer.statusCode = 200;
            answer.statusText = "OK";
            const std::string body = R"({"url": "https://a/"})";
            QDMemBlock block;
            ASSERT_EQ(block.assign(body.data(), body.size()).getCode(), QDError::eNoError);
            EXPECT_EQ(listener->onExchangeSuccess(answer, block).getCode(), QDError::eNoError);
        }
        // In both cases the exchange has expired once the test drops its listener and the fake
        // forgets its records, so neither the dropped request nor the handler keeps the exchange
        // alive.
        listener.reset();
        sent->forget();
        EXPECT_TRUE(exchange.expired());
        EXPECT_EQ(handler.heard.lines(), aborted ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"url https://t/ https://a/"});
    }
    http::HttpSessionProviderHolder::set(nullptr);
}

TEST(AuthApi, RefusesNullHostSources) {
    // The pointers are set to the marker 0x10, which is never dereferenced. They stay equal to it
    // because a refused adapter call writes nothing, and no provider is needed for this refusal.
    void* const untouched = reinterpret_cast<void*>(0x10);
    auto* grant = static_cast<vantor::auth::IOAuthCodeGrantSource*>(untouched);
    auto* credentials = static_cast<vantor::auth::ICredentialsSource*>(untouched);
    EXPECT_EQ(AuthApi::createCustomOAuthCodeGrantSourceAdapter(nullptr, grant), 2005u);
    EXPECT_EQ(AuthApi::createCustomCredentialsSourceAdapter(nullptr, credentials), 2005u);
    EXPECT_EQ(static_cast<void*>(grant), untouched);
    EXPECT_EQ(static_cast<void*>(credentials), untouched);
}

// The flow's request crosses to the host's source; the consumer handed over lives only as long as
// someone holds it, and the source adapter holds the public source.
TEST(AuthApi, CodeGrantRequestsReachTheHostsSource) {
    for (const bool retain : {false, true}) {
        SCOPED_TRACE(retain ? "host retains the consumer" : "host keeps no reference");
        testing::HostCodeGrantSource host;
        host.retainConsumer = retain;
        host.reportAddress = true;
        RefPtr<vantor::auth::IOAuthCodeGrantSource> source;
        ASSERT_EQ(AuthApi::createCustomOAuthCodeGrantSourceAdapter(&host, source.ref()), 2000u);
        // The adapter is built on the public source the AuthApi call handed out, not on the host's
        // object.
        const auto adapter = std::make_shared<OAuthCodeGrantSourceAdapter>(source.get());
        // A count of 3 after this extra retain means the source is held by source, by the adapter
        // and by the retain just made, which release then undoes.
        EXPECT_EQ(source->retain(), 3u);
        source->release();

        const auto flow = std::make_shared<testing::RecordingCodeGrantConsumer>();
        // reportAddress makes the host pass the address back to the consumer it was given. Its
        // answers record the 2000 it got for that, and flow records the same address.
        EXPECT_EQ(adapter->requestAuthorizationCode("https://server.test/authorize?state=s", flow).getCode(),
                  QDError::eNoError);
        EXPECT_THAT(host.addresses, ElementsAre("https://server.test/authorize?state=s"));
        EXPECT_THAT(host.answers, ElementsAre(2000u));
        EXPECT_THAT(flow->addresses, ElementsAre("https://server.test/authorize?state=s"));
        // When retainConsumer is set, the host holds the consumer in kept, which makes a second
        // owner of flow. Resetting kept leaves the test as the only owner in both cases.
        EXPECT_EQ(flow.use_count(), retain ? 2 : 1);
        host.kept.reset();
        EXPECT_EQ(flow.use_count(), 1);
    }
}

TEST(AuthApi, CredentialsRequestsReachTheHostsSource) {
    testing::HostCredentialsSource host;
    host.retainConsumer = true;
    RefPtr<vantor::auth::ICredentialsSource> source;
    ASSERT_EQ(AuthApi::createCustomCredentialsSourceAdapter(&host, source.ref()), 2000u);
    const auto adapter = std::make_shared<CredentialsSourceAdapter>(source.get());

    const auto flow = std::make_shared<testing::RecordingCredentialsConsumer>();
    EXPECT_EQ(adapter->requestCredentials("read write", flow).getCode(), QDError::eNoError);
    EXPECT_THAT(host.scopes, ElementsAre("read write"));
    ASSERT_TRUE(host.kept.get() != nullptr);
    // The host's acceptCredentials reaches the flow's consumer, which records the user and the
    // password joined by a space.
    host.kept->acceptCredentials("user", "secret word");
    EXPECT_THAT(flow->accepted, ElementsAre("user secret word"));
    host.kept.reset();
    EXPECT_EQ(flow.use_count(), 1);
}

}  // namespace
}  // namespace endpoint::auth
