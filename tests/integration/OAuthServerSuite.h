// A test suite whose tests share one strict OAuth authorization server, started before the first
// test and stopped after the last, and reach it through the library's own chain: the shared client
// session over the shared HTTP session and a network instance whose HTTPS connections go to
// "server.test" on 127.0.0.1 at the port each address names. Each test starts from a reset server, a
// fresh auth configuration that persists refresh tokens only (as the SDK interface sets it), and a
// fake clock for the authorizers it builds (HttpAuthProvider(clock_)); nothing logged, debug records
// included, may hold the test user's password or any code or token the server issued.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/testing/FakeAuthClock.h"
#include "comm/oauth/testing/FakeAuthorizationFlows.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "tests/integration/SharedClientSessionRig.h"
#include "tests/support/OAuthServerProcess.h"
#include "tests/support/SharedPeerSuite.h"

namespace qdtest {

class OAuthServerSuite : public SharedPeerSuite<OAuthServerProcess> {
protected:
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->control("POST", "/reset", ""));
        ASSERT_TRUE(log_.attach());
        ASSERT_NO_FATAL_FAILURE(sessions_.open());
        ASSERT_NO_FATAL_FAILURE(sessions_.startOn(0));
        comm::http::auth::HttpAuthProvider::terminate();
        ASSERT_EQ(comm::http::auth::HttpAuthProvider::initialize().getCode(), QDError::eNoError);
        comm::http::auth::HttpAuthProvider::setPersistAccessToken(false);
    }
    void TearDown() override {
        authorizers_.clear();
        comm::http::auth::HttpAuthProvider::terminate();
        sessions_.close();
        for (const std::string& message : log_.messages()) {
            EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(OAuthServerProcess::kPassword)));
            EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(OAuthServerProcess::kMarker)));
        }
        log_.detach();
    }

    // The server's address for path ("/token", "/revoke", ...).
    static std::string address(const std::string& path) {
        return "https://server.test:" + std::to_string(server->tokenPort()) + path;
    }
    // Keeps authorizer until the sessions end, then hands it back.
    comm::http::auth::IHttpAuthorizerPtr keep(const comm::http::auth::IHttpAuthorizerPtr& authorizer) {
        authorizers_.push_back(authorizer);
        return authorizer;
    }

    // What one token request comes to: the consumer's line ("c token <token>" or "c failure ..."),
    // or "refused <code>" when the authorizer refused the request.
    std::string ask(const comm::http::auth::IHttpAuthorizerPtr& authorizer) {
        const size_t before = events_.lines().size();
        const QDResult asked = authorizer->requestToken(consumer_);
        if (asked._isQDResultError()) {
            return "refused " + std::to_string(asked.getCode());
        }
        const std::vector<std::string> lines = events_.waitForLines(before + 1);
        return lines.size() > before ? lines[before] : "no answer";
    }

    static std::string serverLog() {
        std::string log;
        EXPECT_TRUE(server->control("GET", "/log", "", &log));
        return log;
    }
    // How often the server's log holds a grant of type grant.
    static size_t grantsOf(const std::string& log, const std::string& grant) {
        const std::string field = R"(["grant_type", ")" + grant + "\"]";
        size_t count = 0;
        for (size_t at = log.find(field); at != std::string::npos; at = log.find(field, at + 1)) {
            ++count;
        }
        return count;
    }

    const comm::httpclient::IHttpClientSessionPtr& client() const { return sessions_.client(); }

    QDLogCapture log_;
    SharedClientSessionRig sessions_;
    const std::shared_ptr<comm::http::auth::testing::FakeAuthClock> clock_ =
        std::make_shared<comm::http::auth::testing::FakeAuthClock>();
    comm::http::auth::testing::EventLog events_;
    const std::shared_ptr<comm::http::auth::testing::LoggingTokenConsumer> consumer_ =
        std::make_shared<comm::http::auth::testing::LoggingTokenConsumer>("c", events_);

private:
    std::vector<comm::http::auth::IHttpAuthorizerPtr> authorizers_;
};

}  // namespace qdtest
