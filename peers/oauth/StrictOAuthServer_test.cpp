// The strict authorization server, driven over plain sockets (TLS by OpenSSL directly): what it
// grants, how it refuses, and what its control port changes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/OAuthServerProcess.h"
#include "tests/support/TestCertificates.h"

namespace peers {
namespace {

using qdtest::OAuthServerProcess;

struct Answer {
    std::string head;  // status line and headers
    std::string body;
};

// "Basic " and the Base64 of "palvo-test:"; written out so that this test needs no encoder.
constexpr char kGoodBasic[] = "Basic cGFsdm8tdGVzdDo=";
// "Basic " and the Base64 of "stranger:".
constexpr char kUnknownBasic[] = "Basic c3RyYW5nZXI6";

// One POST to the TLS endpoint with "Connection: close", verifying "server.test" against the test root.
bool post(uint16_t port, const std::string& path, const std::string& extraHeaders, const std::string& form,
          Answer& answer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(context.get()),
                        qdtest::TestCertificateSet::instance().root->get());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    SSL_set_tlsext_host_name(ssl.get(), "server.test");
    SSL_set1_host(ssl.get(), "server.test");
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: server.test\r\nConnection: close\r\n" +
                                extraHeaders + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" +
                                form;
    bool done = SSL_connect(ssl.get()) == 1 &&
                SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) ==
                    static_cast<int>(request.size());
    std::string received;
    char buffer[4096];
    for (int n = 1; done && n > 0;) {
        n = SSL_read(ssl.get(), buffer, sizeof(buffer));
        if (n > 0) {
            received.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t headEnd = received.find("\r\n\r\n");
    if (!done || headEnd == std::string::npos) {
        return false;
    }
    answer.head = received.substr(0, headEnd);
    answer.body = received.substr(headEnd + 4);
    return true;
}

const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

// The value of a JSON string member, found by text; empty when absent.
std::string member(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    const size_t at = json.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + key.size();
    return json.substr(start, json.find('"', start) - start);
}

class StrictOAuthServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new OAuthServerProcess();
        ASSERT_TRUE(server->start()) << server->process().output();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->control("POST", "/reset", "")); }

    Answer token(const std::string& form, const std::string& authorization = kGoodBasic) {
        Answer answer;
        EXPECT_TRUE(post(server->tokenPort(), "/token", kForm + "Authorization: " + authorization + "\r\n",
                         form, answer));
        return answer;
    }
    std::string passwordRefreshToken() {
        const Answer answer = token("grant_type=password&username=user&password=secret%20word");
        EXPECT_EQ(0u, answer.head.find("HTTP/1.1 200 ")) << answer.head;
        return member(answer.body, "refresh_token");
    }

    static OAuthServerProcess* server;
};

OAuthServerProcess* StrictOAuthServerTest::server = nullptr;

TEST_F(StrictOAuthServerTest, AnswersTokenRequestsStrictly) {
    struct Case {
        const char* name;
        std::string headers;
        std::string form;
        const char* status;
        const char* inHead;
        const char* inBody;
    };
    const Case cases[] = {
        {"password", kForm + "Authorization: " + kGoodBasic + "\r\n",
         "grant_type=password&password=secret%20word&scope=read%20write&username=user", "200",
         "Content-Type: application/json", "\"token_type\": \"Bearer\""},
        {"wrong password", kForm + "Authorization: " + kGoodBasic + "\r\n",
         "grant_type=password&password=wrong&username=user", "400", "", "\"error\": \"invalid_grant\""},
        {"unknown client", kForm + "Authorization: " + kUnknownBasic + "\r\n",
         "grant_type=password&password=secret%20word&username=user", "401",
         "WWW-Authenticate: Basic realm=\"oauth\", error=\"invalid_client\"", "invalid_client"},
        {"no client authentication", kForm, "grant_type=password&password=secret%20word&username=user", "401",
         "error=\"invalid_client\"", "invalid_client"},
        {"two Authorization headers",
         kForm + "Authorization: " + kGoodBasic + "\r\nAuthorization: " + kGoodBasic + "\r\n",
         "grant_type=password&password=secret%20word&username=user", "400", "", "invalid_request"},
        {"not a form", "Content-Type: application/json\r\nAuthorization: " + std::string(kGoodBasic) + "\r\n",
         "grant_type=password&password=secret%20word&username=user", "400", "", "invalid_request"},
        {"other grant", kForm + "Authorization: " + kGoodBasic + "\r\n", "grant_type=client_credentials",
         "400", "", "unsupported_grant_type"},
        {"unknown scope", kForm + "Authorization: " + kGoodBasic + "\r\n",
         "grant_type=password&password=secret%20word&scope=admin&username=user", "400", "", "invalid_scope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        ASSERT_TRUE(post(server->tokenPort(), "/token", c.headers, c.form, answer));
        EXPECT_EQ(0u, answer.head.find(std::string("HTTP/1.1 ") + c.status + " ")) << answer.head;
        EXPECT_NE(std::string::npos, answer.head.find(c.inHead)) << answer.head;
        EXPECT_NE(std::string::npos, answer.body.find(c.inBody)) << answer.body;
    }
    std::string log;
    ASSERT_TRUE(server->control("GET", "/log", "", &log));
    EXPECT_NE(std::string::npos, log.find(R"(["password", "secret word"])")) << log;
}

TEST_F(StrictOAuthServerTest, RefreshesWithAndWithoutRotation) {
    const std::string refresh = passwordRefreshToken();
    ASSERT_FALSE(refresh.empty());
    const Answer kept = token("grant_type=refresh_token&refresh_token=" + refresh);
    EXPECT_EQ(refresh, member(kept.body, "refresh_token")) << kept.body;
    EXPECT_NE(std::string::npos, token("grant_type=refresh_token&refresh_token=" + refresh + "&scope=write")
                                     .body.find("invalid_scope"));

    ASSERT_TRUE(server->control("POST", "/config", R"({"rotate": true})"));
    const Answer rotated = token("grant_type=refresh_token&refresh_token=" + refresh);
    const std::string next = member(rotated.body, "refresh_token");
    EXPECT_FALSE(next.empty()) << rotated.body;
    EXPECT_NE(refresh, next);
    EXPECT_NE(std::string::npos,
              token("grant_type=refresh_token&refresh_token=" + refresh).body.find("invalid_grant"));
}

TEST_F(StrictOAuthServerTest, RevocationAndServerSideEndsKillRefreshTokens) {
    const std::string revoked = passwordRefreshToken();
    Answer answer;
    ASSERT_TRUE(post(server->tokenPort(), "/revoke", kForm + "Authorization: " + kGoodBasic + "\r\n",
                     "token=" + revoked + "&token_type_hint=refresh_token", answer));
    EXPECT_EQ(0u, answer.head.find("HTTP/1.1 200 ")) << answer.head;
    EXPECT_EQ("", answer.body);
    EXPECT_NE(std::string::npos,
              token("grant_type=refresh_token&refresh_token=" + revoked).body.find("invalid_grant"));

    for (const char* command : {"/revoke", "/expire"}) {
        SCOPED_TRACE(command);
        const std::string refresh = passwordRefreshToken();
        ASSERT_TRUE(server->control("POST", command, ""));
        EXPECT_NE(std::string::npos,
                  token("grant_type=refresh_token&refresh_token=" + refresh).body.find("invalid_grant"));
    }
}

TEST_F(StrictOAuthServerTest, ControlShapesTheAnswers) {
    ASSERT_TRUE(server->control("POST", "/config",
                                R"({"expires_in": "absent", "refresh_token": false, "token_type": "mac"})"));
    const Answer shaped = token("grant_type=password&username=user&password=secret%20word");
    EXPECT_EQ("mac", member(shaped.body, "token_type"));
    EXPECT_EQ(std::string::npos, shaped.body.find("expires_in")) << shaped.body;
    EXPECT_EQ(std::string::npos, shaped.body.find("refresh_token")) << shaped.body;
    EXPECT_FALSE(server->control("POST", "/config", R"({"unknown": 1})"));

    ASSERT_TRUE(server->control("POST", "/once",
                                R"({"status": 500, "content_type": "text/html", "body": "<html></html>"})"));
    const Answer once = token("grant_type=password&username=user&password=secret%20word");
    EXPECT_EQ(0u, once.head.find("HTTP/1.1 500 ")) << once.head;
    EXPECT_NE(std::string::npos, once.head.find("Content-Type: text/html")) << once.head;
    EXPECT_EQ("<html></html>", once.body);
    EXPECT_EQ(0u,
              token("grant_type=password&username=user&password=secret%20word").head.find("HTTP/1.1 200 "));
}

}  // namespace
}  // namespace peers
