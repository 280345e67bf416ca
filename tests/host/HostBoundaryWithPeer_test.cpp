// The boundary's answers that need a server behind the library: a token agent asked for a method the
// interface does not know, and a stop from inside a response. Against the strict OAuth server on
// loopback as "localhost", with the public headers and the shared library only.
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <string>
#include <utility>
#include <vector>

#include "HostPeer.h"
#include "HostSandbox.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/OAuthServerProcess.h"

namespace {

using vantor::types::RefPtr;

constexpr uint32_t kPeerTimeoutMs = 30000;

// The server's one user, given at once.
class PeerUser : public vantor::auth::custom::ICustomCredentialsSource {
public:
    void requestCredentials(const char*, vantor::auth::ICredentialsConsumer* consumer) override {
        consumer->acceptCredentials(qdtest::OAuthServerProcess::kUser, qdtest::OAuthServerProcess::kPassword);
    }
};

// Asks the agent it is handed for the header of a GET and of method 7; writes both codes.
class MethodProbe : public vantor::auth::IHttpTokenConsumer {
public:
    explicit MethodProbe(std::string address) : address_(std::move(address)) {}
    void acceptTokenAgent(vantor::auth::IHttpTokenAgent* agent) override {
        lines.add("get " + headerCode(agent, vantor::http::eHttpMethodGet));
        lines.add("method 7 " + headerCode(agent, static_cast<vantor::http::EHttpMethod>(7)));
    }
    void authorizationFailed(vantor::types::IResult* failure) override {
        lines.add("failed " + std::to_string(failure->code()) + " " + failure->reason());
    }
    qdtest::CallbackLog lines;

private:
    // The code, and whether a value came with it.
    std::string headerCode(vantor::auth::IHttpTokenAgent* agent, vantor::http::EHttpMethod method) {
        RefPtr<vantor::types::IString> value;
        const vantor::RCode code = agent->generateAuthorizationHeader(method, address_.c_str(), value.ref());
        return std::to_string(code) + (!value ? " without a value" : " with a value");
    }

    const std::string address_;
};

// Stops the library from inside the response, as a host that quits on an answer.
class StoppingHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void*, size_t) override {
        const unsigned status = response->code();
        vantor::auth::terminate();
        lines.add("stopped after " + std::to_string(status));
    }
    void onFailure(vantor::types::IResult* failure) override {
        lines.add("failed " + std::to_string(failure->code()) + " " + failure->reason());
    }
    qdtest::CallbackLog lines;
};

class HostBoundaryWithPeer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.start()) << peer_.output();
        ASSERT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
        vantor::auth::setClientIdentity(qdtest::OAuthServerProcess::kClientId);
    }
    void TearDown() override { vantor::auth::terminate(); }

    std::string address(const std::string& path) const { return peer_.address(path); }

    HostSandbox sandbox_;
    HostPeer peer_;
};

TEST_F(HostBoundaryWithPeer, ATokenAgentRefusesAMethodItDoesNotKnow) {
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    PeerUser user;
    RefPtr<vantor::auth::ICredentialsSource> source;
    ASSERT_EQ(vantor::auth::custom::createCustomCredentialsSourceAdapter(&user, source.ref()), 2000u);
    RefPtr<vantor::auth::IHttpAuthorizer> authorizer;
    ASSERT_EQ(vantor::auth::createOAuthCredentialsAuthorizer(session.get(), address("/token").c_str(),
                                                             address("/revoke").c_str(), "read", NULL, 0,
                                                             source.get(), authorizer.ref()),
              2000u);
    MethodProbe probe(address("/api/me"));
    ASSERT_EQ(authorizer->requestTokenAgent(&probe), 2000u);
    EXPECT_EQ(probe.lines.waitForLines(2),
              (std::vector<std::string>{"get 2000 with a value", "method 7 2005 without a value"}));
    authorizer.reset();
    session.reset();
}

TEST_F(HostBoundaryWithPeer, TerminateFromInsideOnResponseReceivedReturns) {
    RefPtr<vantor::http::IHttpSession> session;
    ASSERT_EQ(vantor::http::createHttpSession(session.ref()), 2000u);
    RefPtr<vantor::http::IHttpRequest> request;
    ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
    ASSERT_EQ(request->setAbsoluteUri(address("/api/me").c_str()), 2000u);
    StoppingHandler handler;
    RefPtr<vantor::http::IHttpActiveRequest> active;
    ASSERT_EQ(session->sendSimpleRequest(request.get(), kPeerTimeoutMs, NULL, &handler, active.ref()), 2000u);
    // Without a token the resource answers 401, a response all the same.
    EXPECT_EQ(handler.lines.waitForLines(1), std::vector<std::string>{"stopped after 401"});
    // The stop went through: the library starts again.
    active.reset();
    request.reset();
    session.reset();
    EXPECT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
}

}  // namespace
