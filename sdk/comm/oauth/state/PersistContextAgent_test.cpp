/*
 * Drives the persist and restore path end to end: PersistContextAgent with a
 * PasswordStateSerializer writes a block, and PersistedContextParser with a
 * PasswordStateDeserializer reads it back into a context factory. The fixture shares one fake
 * clock, token agent factory, NullPersistCryptoAgent and counting token agent parser between both
 * sides. It also captures the log so that TearDown can check no message ever holds either secret.
 * The tests cover a context with nothing to persist, when the access token travels, stored access
 * information that cannot serve, unreadable blocks in strict and lenient mode, and a block without
 * a refresh token.
 */
#include "comm/oauth/state/PersistContextAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/http/HttpRequest.h"
#include "comm/oauth/authorizer/TokenAgentFactory.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/AuthStateFrame.h"
#include "comm/oauth/state/AuthorizationContext.h"
#include "comm/oauth/state/CodeGrantStateDeserializer.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "comm/oauth/state/PasswordStateDeserializer.h"
#include "comm/oauth/state/PasswordStateSerializer.h"
#include "comm/oauth/state/PersistTokenAgentFactory.h"
#include "comm/oauth/state/PersistedContextParser.h"
#include "comm/oauth/state/PersistedTokenAgentParser.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/TokenResponses.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::http::auth {
namespace {

using testing::answer;
using testing::FakeAuthClock;
using ::testing::HasSubstr;
using testing::jsonOf;
using ::testing::Not;
using ::testing::StartsWith;

// The token address and scope used by every writer and default reader here; a reader built with
// another pair refuses the block, as the "another scope" case shows.
constexpr const char* kPersistedTokenUri = "https://auth.example/token";
constexpr const char* kPersistedScope = "read";

// Counts the agents it is asked for, then asks the real parser.
class CountingTokenAgentParser : public IPersistedTokenAgentParser {
public:
    // Counting before delegating means failed parses are counted too, so a test can tell a token
    // refused by the parser from one the parser was never asked about.
    QDResult parse(const AuthAccessInfo& accessInfo, IHttpAuthTokenAgentPtr& agent) override {
        ++calls;
        return PersistedTokenAgentParser().parse(accessInfo, agent);
    }
    int calls = 0;
};

class PersistAndRestoreTest : public ::testing::Test {
protected:
    // Capture starts before any test step, so every message logged by the code under test is
    // checked in TearDown.
    void SetUp() override { log_.attach(); }
    void TearDown() override {
        // Runs after every test, failing ones included: no captured message may contain either
        // secret, so error and debug text must never carry token content.
        for (const std::string& message : log_.messages()) {
            EXPECT_THAT(message, Not(HasSubstr("rt-secret")));
            EXPECT_THAT(message, Not(HasSubstr("at-secret")));
        }
        log_.detach();
    }

    // Builds a context from a Bearer response with scope read plus extra JSON members, passed with
    // their leading comma. It uses clock_ as it stands at the call, so a test that replaces the
    // clock must do so first.
    std::shared_ptr<AuthorizationContext> contextWith(const char* members) {
        const auto context = std::make_shared<AuthorizationContext>(tokenAgents_, clock_);
        EXPECT_EQ(context
                      ->updateWithTokenResponse(jsonOf(
                          std::string(R"({"access_token":"at-secret","token_type":"Bearer","scope":"read")") +
                          members + "}"))
                      .getCode(),
                  QDError::eNoError);
        return context;
    }

    // A new agent for each call, sharing the fixture's crypto agent and current clock, so the
    // live-token check sees any advance made before persisting.
    QDResult persist(const IAuthorizationContextPtr& context, bool persistAccessToken, QDMemBlock& block) {
        return PersistContextAgent(
                   std::make_shared<PasswordStateSerializer>(kPersistedTokenUri, kPersistedScope),
                   persistAccessToken, crypto_, std::make_shared<PersistTokenAgentFactory>(), clock_)
            .persistContext(context, block);
    }

    // The access information inside a block.
    AuthAccessInfo accessInfoOf(const QDMemBlock& block) {
        // Undoes the framing with the same crypto agent and parses the password state directly, so
        // a test sees exactly what was stored rather than what restore makes of it.
        QDMemBlock state;
        EXPECT_EQ(AuthStateFrame::read(block.getData(), block.getSize(), *crypto_, state).getCode(),
                  QDError::eNoError);
        QDString tokenUri;
        QDString scope;
        QDString refreshToken;
        AuthAccessInfo accessInfo;
        EXPECT_EQ(
            parsePasswordState(state.getData(), state.getSize(), tokenUri, scope, refreshToken, accessInfo)
                .getCode(),
            QDError::eNoError);
        return accessInfo;
    }

    // The reader defaults to a password reader for the shared token address and scope; a test
    // passes another one to see the block refused.
    QDResult restore(const QDMemBlock& block, bool strict, IAuthorizationContextPtr& context,
                     const IAuthStateDeserializerPtr& deserializer = nullptr) {
        PersistedContextParser parser(deserializer != nullptr ? deserializer
                                                              : std::make_shared<PasswordStateDeserializer>(
                                                                    kPersistedTokenUri, kPersistedScope),
                                      tokenAgents_, crypto_, tokenAgentParser_, clock_);
        IAuthorizationContextFactoryPtr factory;
        // Either failure returns before context is assigned, which the strict cases rely on when
        // they expect restored to stay null.
        QD_RETURN_IF_ERROR(parser.parse(block.getData(), block.getSize(), strict, factory));
        QD_RETURN_IF_ERROR(factory->createContext(context));
        return QDError::eNoError;
    }

    std::shared_ptr<FakeAuthClock> clock_ = std::make_shared<FakeAuthClock>();
    ITokenAgentFactoryPtr tokenAgents_ = std::make_shared<TokenAgentFactory>();
    IPersistCryptoAgentPtr crypto_ = std::make_shared<NullPersistCryptoAgent>();
    // Kept as its concrete type so tests can read and reset calls.
    std::shared_ptr<CountingTokenAgentParser> tokenAgentParser_ =
        std::make_shared<CountingTokenAgentParser>();
    QDLogCapture log_;
};

// The response has no refresh_token, so persistContext refuses before serialising anything.
TEST_F(PersistAndRestoreTest, AContextWithoutARefreshTokenHasNothingToPersist) {
    QDMemBlock block;
    const QDResult result = persist(contextWith(R"(,"expires_in":600)"), true, block);
    EXPECT_EQ(result.getCode(), QDError::eNotFound);
    EXPECT_THAT(result.getText(), StartsWith("No authorization state to persist"));
}

// Which access information goes into the block, and which context comes back out of it.
TEST_F(PersistAndRestoreTest, TheAccessTokenTravelsOnlyWhenAskedForAndStillLive) {
    // elapsed is how many milliseconds pass between receiving the 600 s token and persisting;
    // accessInfo says whether the stored block and the restored context should both carry a usable
    // access token.
    const struct {
        const char* name;
        bool persistAccessToken;
        uint64_t elapsed;
        bool accessInfo;
    } cases[] = {
        {"flag off", false, 0, false},
        {"flag on, live token", true, 0, true},
        {"flag on, token ending now", true, 599000, false},
        {"flag on, token ended", true, 700000, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new clock per case keeps elapsed times from adding up across cases; contextWith and
        // persist both read the replaced member.
        clock_ = std::make_shared<FakeAuthClock>();
        const auto context = contextWith(R"(,"expires_in":600,"refresh_token":"rt-secret")");
        // The clock moves after the context is made, so its expiry stays fixed and only the
        // persist-time comparison changes.
        clock_->advance(testCase.elapsed);
        QDMemBlock block;
        ASSERT_EQ(persist(context, testCase.persistAccessToken, block).getCode(), QDError::eNoError);
        // The framed block must be secure in every case, with or without the access token inside.
        EXPECT_TRUE(block.isSecure());
        const AuthAccessInfo stored = accessInfoOf(block);
        EXPECT_EQ(stored.isValid(), testCase.accessInfo);

        IAuthorizationContextPtr restored;
        // Strict restore succeeds in every case: leaving the access token out only yields a
        // context that refreshes first.
        ASSERT_EQ(restore(block, true, restored).getCode(), QDError::eNoError);
        QDString refreshToken;
        ASSERT_EQ(restored->getRefreshToken(refreshToken).getCode(), QDError::eNoError);
        EXPECT_STREQ(refreshToken.c_str(), "rt-secret");
        EXPECT_EQ(restored->isTokenValid(), testCase.accessInfo);
        if (!testCase.accessInfo) {
            continue;
        }
        // The restored expiry is the stored one, not one recomputed from the clock.
        EXPECT_EQ(restored->getExpirationTime(), context->getExpirationTime());
        IHttpAuthTokenAgentPtr agent;
        ASSERT_EQ(restored->getTokenAgent(agent).getCode(), QDError::eNoError);
        HttpRequest authorized;
        // The rebuilt agent must give the original header: scheme name from the stored scheme
        // number, token from the stored bytes.
        ASSERT_EQ(agent->generateAuthorizationHeader(HttpRequest(), authorized).getCode(), QDError::eNoError);
        QDString header;
        ASSERT_TRUE(
            sockets::jhttp::JHttpHeaderInterpreter(authorized.headers).getHeader("Authorization", header));
        EXPECT_STREQ(header.c_str(), "Bearer at-secret");
        // The restored agent reports its rejection to the restored context.
        bool rejected = false;
        QDResult error;
        // PersistedTokenAgentParser makes the agent with no listener, so this passes only if
        // restoring connects the agent to the context afterwards.
        ASSERT_EQ(agent->inspectResponse(answer(401, {R"(Bearer error="invalid_token")"}), rejected, error)
                      .getCode(),
                  QDError::eNoError);
        EXPECT_FALSE(restored->isTokenValid());
    }
}

// Writes states by hand to reach access information persistContext would never produce, and checks
// each restores only a refresh-token context. parserCalls shows where each was refused: expired
// rows never reach the token agent parser, while scheme 2 and unreadable token bytes reach it and
// fail there.
TEST_F(PersistAndRestoreTest, StoredAccessInformationThatCannotServeRestoresARefreshContext) {
    QDMemBlock token;
    ASSERT_EQ(serializeBearerTokenInfo("at-secret", token).getCode(), QDError::eNoError);
    // The fixture clock's wall time at start, so now - 1 is past and now itself already counts as
    // ended, since factoryFor needs the expiry strictly after the clock.
    const uint64_t now = FakeAuthClock::kStartWall;
    const struct {
        const char* name;
        AuthAccessInfo accessInfo;
        int parserCalls;
    } cases[] = {
        {"expired", AuthAccessInfo(0, now - 1, token.getData(), token.getSize(), QDJsonValue()), 0},
        {"ending now", AuthAccessInfo(0, now, token.getData(), token.getSize(), QDJsonValue()), 0},
        {"a MAC token", AuthAccessInfo(2, now + 60000, token.getData(), token.getSize(), QDJsonValue()), 1},
        {"unreadable token bytes",
         AuthAccessInfo(0, now + 60000, reinterpret_cast<const uint8_t*>("\xff"), 1, QDJsonValue()), 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Reset per case so each row counts only its own restore.
        tokenAgentParser_->calls = 0;
        QDMemBlock state;
        ASSERT_EQ(PasswordStateSerializer(kPersistedTokenUri, kPersistedScope)
                      .serialize("rt-secret", testCase.accessInfo, state)
                      .getCode(),
                  QDError::eNoError);
        QDMemBlock block;
        // Framed with the fixture's crypto agent, as restore expects.
        ASSERT_EQ(AuthStateFrame::write(state, *crypto_, block).getCode(), QDError::eNoError);

        IAuthorizationContextPtr restored;
        ASSERT_EQ(restore(block, true, restored).getCode(), QDError::eNoError);
        EXPECT_TRUE(restored->hasRefreshToken());
        EXPECT_FALSE(restored->isTokenValid());
        EXPECT_EQ(tokenAgentParser_->calls, testCase.parserCalls);
    }
}

// Each row must be refused with eBadParameter and its cause text when strict, and become a fresh
// context with a debug log line when lenient.
TEST_F(PersistAndRestoreTest, AnUnreadableBlockIsAFreshStartOrRefusedWhenStrict) {
    QDMemBlock password;
    ASSERT_EQ(
        persist(contextWith(R"(,"expires_in":600,"refresh_token":"rt-secret")"), false, password).getCode(),
        QDError::eNoError);
    // Drops the last two bytes of a valid block; the frame reader is expected to report this as a
    // checksum mismatch.
    QDMemBlock cut(password.getData(), password.getSize() - 2);
    QDMemBlock emptyState;
    // A valid frame around an empty state, so the failure comes from the deserializer rather than
    // the frame.
    ASSERT_EQ(AuthStateFrame::write(QDMemBlock(), *crypto_, emptyState).getCode(), QDError::eNoError);
    // A code-grant reader with the same token address and scope, so only the authorizer kind
    // stored in the block differs.
    const auto codeGrantReader = std::make_shared<CodeGrantStateDeserializer>(
        kPersistedTokenUri, kPersistedTokenUri, "urn:ietf:wg:oauth:2.0:oob", 1, kPersistedScope);
    // The scope row's empty cause matches any text, so that row checks only the code and the
    // "Invalid persistent data" wrapper.
    const struct {
        const char* name;
        QDMemBlock block;
        IAuthStateDeserializerPtr deserializer;
        const char* cause;
    } cases[] = {
        {"an empty block", QDMemBlock(), nullptr, "Message too short"},
        {"a cut block", cut, nullptr, "Message checksum incorrect"},
        {"a frame around nothing", emptyState, nullptr, "Failed to parse serialized authorizer"},
        {"another scope", password,
         std::make_shared<PasswordStateDeserializer>(kPersistedTokenUri, "read write"), ""},
        {"another kind of authorizer", password, codeGrantReader, "Incorrect authorizer type"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        IAuthorizationContextPtr restored;
        // A strict refusal must leave restored untouched, still null.
        const QDResult strict = restore(testCase.block, true, restored, testCase.deserializer);
        EXPECT_EQ(strict.getCode(), QDError::eBadParameter);
        EXPECT_THAT(strict.getText(), HasSubstr("Invalid persistent data"));
        EXPECT_THAT(strict.getText(), HasSubstr(testCase.cause));
        EXPECT_EQ(restored, nullptr);

        // The same variable is reused: lenient restore must fill it with a fresh context.
        ASSERT_EQ(restore(testCase.block, false, restored, testCase.deserializer).getCode(),
                  QDError::eNoError);
        ASSERT_NE(restored, nullptr);
        EXPECT_FALSE(restored->hasRefreshToken());
        EXPECT_FALSE(restored->isTokenValid());
        // The debug line must be the last message logged, and TearDown still checks that it holds
        // no secret.
        EXPECT_THAT(log_.messages().back(), HasSubstr("Failed to parse persisted authorization context"));
    }
}

// An empty refresh token is written by hand; even strict restore accepts it and yields a fresh
// context, since factoryFor checks the refresh token before anything else.
TEST_F(PersistAndRestoreTest, ABlockWithoutARefreshTokenRestoresAFreshContext) {
    QDMemBlock state;
    ASSERT_EQ(PasswordStateSerializer(kPersistedTokenUri, kPersistedScope)
                  .serialize("", AuthAccessInfo(), state)
                  .getCode(),
              QDError::eNoError);
    QDMemBlock block;
    ASSERT_EQ(AuthStateFrame::write(state, *crypto_, block).getCode(), QDError::eNoError);
    IAuthorizationContextPtr restored;
    ASSERT_EQ(restore(block, true, restored).getCode(), QDError::eNoError);
    EXPECT_FALSE(restored->hasRefreshToken());
}

}  // namespace
}  // namespace comm::http::auth
