// The strict authorization server, driven over plain sockets (TLS by OpenSSL directly): what it
// grants, how it refuses, and what its control port changes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/OAuthServerProcess.h"
#include "tests/support/TestCertificates.h"

namespace peers {
namespace {

using qdtest::OAuthServerProcess;

// One HTTP answer, split at the first blank line: head is everything before the first CRLF CRLF
// and body is everything after it, taken as read with no decoding.
struct Answer {
    std::string head;  // status line and headers
    std::string body;
};

// "Basic " and the Base64 of "palvo-test:"; written out so that this test needs no encoder.
constexpr char kGoodBasic[] = "Basic cGFsdm8tdGVzdDo=";
// "Basic " and the Base64 of "stranger:".
constexpr char kUnknownBasic[] = "Basic c3RyYW5nZXI6";

// What stands in text between the first key and the end after it; empty when the key is absent.
std::string between(const std::string& text, const std::string& key, const std::string& end) {
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return {};
    }
    // When end does not follow the key, find gives npos and substr keeps the rest of the text;
    // e.g. key "x=" with end "\r\n" in "x=5" gives "5".
    const size_t start = at + key.size();
    return text.substr(start, text.find(end, start) - start);
}

// A TLS connection to one of the server's listeners, verifying "server.test" against the test root.
class TlsConnection {
public:
    // Connects to address:port and completes the handshake; open() tells whether it did.
    TlsConnection(const char* address, uint16_t port)
        : context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free), ssl_(nullptr, SSL_free) {
        // The socket is made before any check, so fd_ may hold a descriptor even when the connect
        // fails; the destructor closes it either way.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        // Any failure returns with open_ false and ssl_ null; send then refuses, and exchange
        // never reaches receive.
        if (fd_ < 0 || inet_pton(AF_INET, address, &target.sin_addr) != 1 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
            return;
        }
        // No default verify paths are loaded into this context, so the test root added here is
        // what the server's chain must end in.
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context_.get()),
                            qdtest::TestCertificateSet::instance().root->get());
        // With SSL_VERIFY_PEER, a chain that does not verify makes SSL_connect fail, so open()
        // reports false instead of the test talking to an unchecked peer.
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        ssl_.reset(SSL_new(context_.get()));
        SSL_set_fd(ssl_.get(), fd_);
        // SNI tells the server which name is asked for; SSL_set1_host separately makes
        // verification check the certificate against that same name.
        SSL_set_tlsext_host_name(ssl_.get(), "server.test");
        SSL_set1_host(ssl_.get(), "server.test");
        open_ = SSL_connect(ssl_.get()) == 1;
    }
    // The socket is closed in the body, before the member deleters run in reverse declaration
    // order and free the SSL object and then the context.
    ~TlsConnection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // The object owns a descriptor and an SSL object, so a copy would close and free them twice.
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    bool open() const { return open_; }
    // Only a write of the whole request counts as success; a connection that never opened always
    // refuses.
    bool send(const std::string& request) {
        return open_ && SSL_write(ssl_.get(), request.data(), static_cast<int>(request.size())) ==
                            static_cast<int>(request.size());
    }
    // Reads one answer whose body has a Content-Length (true), or everything up to the end of the
    // connection when untilClosed (true when it ended after a whole head).
    bool receive(Answer& answer, bool untilClosed) {
        std::string received;
        char buffer[4096];
        for (;;) {
            const size_t headEnd = received.find("\r\n\r\n");
            if (!untilClosed && headEnd != std::string::npos) {
                // The "0" prefix lets stoul succeed when the header is absent: "" gives 0, and
                // "12" becomes "012", which is 12. With a head ending at offset 40, the loop stops
                // once 40 + 4 + 12 = 56 bytes are in.
                const size_t length = std::stoul("0" + between(received, "Content-Length: ", "\r\n"));
                if (received.size() >= headEnd + 4 + length) {
                    break;
                }
            }
            // Each read takes at most 4096 bytes. A result of 0 or less means the connection ended
            // or failed: that is the normal stop when reading until close, and a failure when the
            // Content-Length is still unmet.
            const int n = SSL_read(ssl_.get(), buffer, sizeof(buffer));
            if (n <= 0) {
                if (!untilClosed) {
                    return false;
                }
                break;
            }
            received.append(buffer, static_cast<size_t>(n));
        }
        // The head end is searched again because the loop may have stopped at the connection's end
        // without ever finding it; an answer with no blank line fails.
        const size_t headEnd = received.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            return false;
        }
        answer.head = received.substr(0, headEnd);
        answer.body = received.substr(headEnd + 4);
        return true;
    }
    // Whether the server ended the connection: a read gets no byte.
    bool endedByServer() {
        // This blocks until the server sends or closes. Any byte that does arrive makes the result
        // false.
        char byte = 0;
        return SSL_read(ssl_.get(), &byte, 1) <= 0;
    }

private:
    // The context is created in the initializer list; ssl_ stays null until the connect succeeds.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
    int fd_ = -1;
    bool open_ = false;
};

// One request to the TLS endpoint, which must ask for "Connection: close".
bool exchange(uint16_t port, const std::string& request, Answer& answer, const char* address = "127.0.0.1") {
    // Each exchange opens a fresh connection and reads until it ends, so a server that kept the
    // connection alive would leave receive waiting.
    TlsConnection connection(address, port);
    return connection.send(request) && connection.receive(answer, true);
}

// extraHeaders goes in just before Content-Length, so each header in it must end with its own
// CRLF; the length counts the bytes of form.
bool post(uint16_t port, const std::string& path, const std::string& extraHeaders, const std::string& form,
          Answer& answer) {
    return exchange(port,
                    "POST " + path + " HTTP/1.1\r\nHost: server.test\r\nConnection: close\r\n" +
                        extraHeaders + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form,
                    answer);
}

// The Host header here carries the port, unlike the one in post; no body is sent.
bool get(uint16_t port, const std::string& target, Answer& answer) {
    return exchange(port,
                    "GET " + target + " HTTP/1.1\r\nHost: server.test:" + std::to_string(port) +
                        "\r\nConnection: close\r\n\r\n",
                    answer);
}

// It ends in CRLF so that further headers, such as Authorization, can be appended directly.
const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

// The value of a header, found by text; empty when absent.
std::string header(const std::string& head, const std::string& name) {
    // The leading CRLF makes the match start at a line start, so "X-Location" cannot match
    // "Location". The last header has no trailing CRLF in head, and between then takes the rest of
    // the text.
    return between(head, "\r\n" + name + ": ", "\r\n");
}

// The value of a query parameter of an address, found by text and not decoded; empty when absent.
std::string parameter(const std::string& address, const std::string& name) {
    // Without a '?' the loop never runs and the result is empty. Otherwise the loop looks at the
    // '?' and then at each '&' after it.
    const size_t query = address.find('?');
    for (size_t at = query; at != std::string::npos; at = address.find('&', at + 1)) {
        if (address.compare(at + 1, name.size() + 1, name + "=") == 0) {
            const size_t start = at + name.size() + 2;
            return address.substr(start, address.find_first_of("&#", start) - start);
        }
    }
    return {};
}

// The registered redirect URI and the out-of-band URN, percent-encoded for a query.
constexpr char kRedirectParameter[] = "https%3a%2f%2fapp.test%2fsigned-in";
// Appending "%3aauto" to this value gives the automatic out-of-band form used in one of the
// authorize cases.
constexpr char kOobParameter[] = "urn%3aietf%3awg%3aoauth%3a2.0%3aoob";

// The value of a JSON string member, found by text; empty when absent.
std::string member(const std::string& json, const std::string& name) {
    // The match needs exactly one space after the colon and a string value, so numbers, booleans
    // or other spacing give an empty result.
    return between(json, "\"" + name + "\": \"", "\"");
}

// The whole suite shares one server process. SetUp resets it before each test, so configuration,
// codes and tokens from earlier tests do not carry over.
class StrictOAuthServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new OAuthServerProcess();
        // A failed start puts the process output in the failure message.
        ASSERT_TRUE(server->start()) << server->process().output();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->control("POST", "/reset", "")); }

    // EXPECT rather than ASSERT lets a failed exchange return an empty Answer; callers then find
    // empty members, and their own checks fail.
    Answer token(const std::string& form, const std::string& authorization = kGoodBasic) {
        Answer answer;
        EXPECT_TRUE(post(server->tokenPort(), "/token", kForm + "Authorization: " + authorization + "\r\n",
                         form, answer));
        return answer;
    }
    // The Location of the authorization endpoint's answer to the query, which must be a 302.
    std::string authorize(const std::string& query) {
        Answer answer;
        // The authorization endpoint is reached on the token port, on the same listener as /token.
        EXPECT_TRUE(
            get(server->tokenPort(), std::string(OAuthServerProcess::kAuthorizePath) + "?" + query, answer));
        EXPECT_EQ(0u, answer.head.find("HTTP/1.1 302 ")) << answer.head;
        return header(answer.head, "Location");
    }
    // A code for the redirect parameter given, with the state "S".
    std::string code(const std::string& redirect = kRedirectParameter) {
        // The code is read from the Location's query; a refused request yields an empty string.
        return parameter(
            authorize("client_id=palvo-test&redirect_uri=" + redirect + "&response_type=code&state=S"),
            "code");
    }
    Answer redeem(const std::string& code, const std::string& redirect = kRedirectParameter) {
        // The redirect sent here must be the one the code was issued for, or the server refuses
        // the grant.
        return token("grant_type=authorization_code&code=" + code + "&redirect_uri=" + redirect);
    }
    std::string passwordRefreshToken() {
        // The form sends "secret%20word"; the log check in the first test shows that the server
        // decodes it to "secret word".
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
    // For each case, the status must open the head and inHead must appear in the head. An empty
    // inHead always matches, because find("") is 0.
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
        // The space after the status keeps, for example, "200" from matching a longer number.
        EXPECT_EQ(0u, answer.head.find(std::string("HTTP/1.1 ") + c.status + " ")) << answer.head;
        EXPECT_NE(std::string::npos, answer.head.find(c.inHead)) << answer.head;
        EXPECT_NE(std::string::npos, answer.body.find(c.inBody)) << answer.body;
    }
    std::string log;
    ASSERT_TRUE(server->control("GET", "/log", "", &log));
    // The log records form fields after decoding, so the password appears with a real space.
    EXPECT_NE(std::string::npos, log.find(R"(["password", "secret word"])")) << log;
}

TEST_F(StrictOAuthServerTest, RefreshesWithAndWithoutRotation) {
    const std::string refresh = passwordRefreshToken();
    ASSERT_FALSE(refresh.empty());
    const Answer kept = token("grant_type=refresh_token&refresh_token=" + refresh);
    EXPECT_EQ(refresh, member(kept.body, "refresh_token")) << kept.body;
    // The password grant above asked for no scope, so asking for "write" on refresh must be
    // refused as invalid_scope.
    EXPECT_NE(std::string::npos, token("grant_type=refresh_token&refresh_token=" + refresh + "&scope=write")
                                     .body.find("invalid_scope"));

    // With rotation on, the refresh issues a new token and the old one is refused from then on.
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
        // A fresh token is taken on each pass, because the previous pass's control command ended
        // its token.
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
    // An unknown configuration key makes the control request fail.
    EXPECT_FALSE(server->control("POST", "/config", R"({"unknown": 1})"));

    ASSERT_TRUE(server->control("POST", "/once",
                                R"({"status": 500, "content_type": "text/html", "body": "<html></html>"})"));
    // /once replaces only the next answer: this token request gets the canned 500 page, and the
    // following one is a normal 200.
    const Answer once = token("grant_type=password&username=user&password=secret%20word");
    EXPECT_EQ(0u, once.head.find("HTTP/1.1 500 ")) << once.head;
    EXPECT_NE(std::string::npos, once.head.find("Content-Type: text/html")) << once.head;
    EXPECT_EQ("<html></html>", once.body);
    EXPECT_EQ(0u,
              token("grant_type=password&username=user&password=secret%20word").head.find("HTTP/1.1 200 "));
}

TEST_F(StrictOAuthServerTest, AuthorizesTheKnownClientAtItsRedirectUri) {
    const std::string good = "client_id=palvo-test&redirect_uri=" + std::string(kRedirectParameter) +
                             "&response_type=code&scope=read%20write&state=S%2B1";
    // Out-of-band requests redirect to the server's own page on the token port, with the code in
    // the query.
    const std::string oobPage = "https://server.test:" + std::to_string(server->tokenPort()) +
                                OAuthServerProcess::kOobPath + "?code=";
    struct Case {
        const char* name;
        std::string query;
        // The start of the Location; empty when the answer must be a 400 without one.
        std::string location;
        const char* error;  // the error parameter of the Location; empty for a code
    };
    // Exact matching of the redirect URI is what these cases test: an extra slash, another letter
    // case or another port each gives a 400 with no redirect, as do an unknown client and a
    // repeated state.
    const Case cases[] = {
        {"granted", good, std::string(OAuthServerProcess::kRedirectUri) + "?code=", ""},
        {"out of band",
         "client_id=palvo-test&redirect_uri=" + std::string(kOobParameter) + "&response_type=code&state=S",
         oobPage, ""},
        {"out of band, automatic",
         "client_id=palvo-test&redirect_uri=" + std::string(kOobParameter) +
             "%3aauto&response_type=code&state=S",
         oobPage, ""},
        {"unknown scope",
         "client_id=palvo-test&redirect_uri=" + std::string(kRedirectParameter) +
             "&response_type=code&scope=admin&state=S",
         std::string(OAuthServerProcess::kRedirectUri) + "?error=invalid_scope", "invalid_scope"},
        {"response type token",
         "client_id=palvo-test&redirect_uri=" + std::string(kRedirectParameter) +
             "&response_type=token&state=S",
         OAuthServerProcess::kRedirectUri, "unauthorized_client"},
        {"unknown client",
         "client_id=stranger&redirect_uri=" + std::string(kRedirectParameter) + "&response_type=code&state=S",
         "", ""},
        {"no client", "redirect_uri=" + std::string(kRedirectParameter) + "&response_type=code&state=S", "",
         ""},
        {"no redirect URI", "client_id=palvo-test&response_type=code&state=S", "", ""},
        {"redirect URI with a slash more",
         "client_id=palvo-test&redirect_uri=" + std::string(kRedirectParameter) +
             "%2f&response_type=code&state=S",
         "", ""},
        {"redirect URI in other case",
         "client_id=palvo-test&redirect_uri=https%3a%2f%2fAPP.test%2fsigned-in&response_type=code&state=S",
         "", ""},
        {"redirect URI on another port",
         "client_id=palvo-test&redirect_uri=https%3a%2f%2fapp.test%3a444%2fsigned-in&response_type=code&"
         "state=S",
         "", ""},
        {"two states", good + "&state=T", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        ASSERT_TRUE(get(server->tokenPort(), std::string(OAuthServerProcess::kAuthorizePath) + "?" + c.query,
                        answer));
        const std::string location = header(answer.head, "Location");
        if (c.location.empty()) {
            EXPECT_EQ(0u, answer.head.find("HTTP/1.1 400 ")) << answer.head;
            EXPECT_EQ("", location);
            continue;
        }
        EXPECT_EQ(0u, answer.head.find("HTTP/1.1 302 ")) << answer.head;
        EXPECT_EQ(0u, location.find(c.location)) << location;
        EXPECT_EQ(c.error, parameter(location, "error")) << location;
        // A code must be present exactly when no error is expected.
        EXPECT_EQ(std::string(c.error).empty(), !parameter(location, "code").empty()) << location;
        // Only the first character is compared, because the granted case sends state "S%2B1" and
        // parameter does not decode it.
        EXPECT_EQ("S", parameter(location, "state").substr(0, 1)) << location;
    }
    // The state comes back with the same percent-encoding, including uppercase hex, that the
    // request used.
    EXPECT_EQ("S%2B1", parameter(authorize(good), "state"));

    Answer page;
    // The out-of-band page shows the code from its query in the body.
    ASSERT_TRUE(
        get(server->tokenPort(), std::string(OAuthServerProcess::kOobPath) + "?code=abc&state=S", page));
    EXPECT_EQ(0u, page.head.find("HTTP/1.1 200 ")) << page.head;
    EXPECT_NE(std::string::npos, page.body.find("code=abc")) << page.body;
}

TEST_F(StrictOAuthServerTest, TradesACodeOnceAtTheRedirectUriItWasIssuedFor) {
    const Answer granted = redeem(code());
    EXPECT_EQ(0u, granted.head.find("HTTP/1.1 200 ")) << granted.head;
    EXPECT_FALSE(member(granted.body, "access_token").empty()) << granted.body;
    // A code issued for the out-of-band URN redeems only when the same URN is sent.
    EXPECT_EQ(0u, redeem(code(kOobParameter), kOobParameter).head.find("HTTP/1.1 200 "));

    struct Case {
        const char* name;
        const char* code;  // empty for a fresh one
        std::string redirect;
        const char* error;
    };
    const Case cases[] = {
        {"another redirect URI", "", "&redirect_uri=" + std::string(kOobParameter), "invalid_request"},
        {"no redirect URI", "", "", "invalid_request"},
        {"an unknown code", "unknown", "&redirect_uri=" + std::string(kRedirectParameter), "invalid_grant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case whose code is empty (first character NUL) asks the server for a fresh code first,
        // so only the redirect part differs.
        const std::string given = *c.code == '\0' ? code() : c.code;
        const Answer refused = token("grant_type=authorization_code&code=" + given + c.redirect);
        EXPECT_EQ(0u, refused.head.find("HTTP/1.1 400 ")) << refused.head;
        EXPECT_EQ(c.error, member(refused.body, "error")) << refused.body;
    }

    const std::string expired = code();
    // /expire also ends codes that have not been redeemed yet.
    ASSERT_TRUE(server->control("POST", "/expire", ""));
    EXPECT_EQ("invalid_grant", member(redeem(expired).body, "error"));
}

TEST_F(StrictOAuthServerTest, AReusedCodeRevokesTheTokensItGave) {
    ASSERT_TRUE(server->control("POST", "/config", R"({"rotate": true})"));
    const std::string reused = code();
    // Rotation is on, so the first refresh below replaces this token; the reuse check then targets
    // the rotated descendant.
    const std::string first = member(redeem(reused).body, "refresh_token");
    ASSERT_FALSE(first.empty());
    const std::string rotated =
        member(token("grant_type=refresh_token&refresh_token=" + first).body, "refresh_token");
    ASSERT_FALSE(rotated.empty());
    const std::string other = member(redeem(code()).body, "refresh_token");

    // Redeeming the same code a second time fails, and it also revokes the token chain that the
    // code's first redemption started.
    EXPECT_EQ("invalid_grant", member(redeem(reused).body, "error"));
    EXPECT_EQ("invalid_grant",
              member(token("grant_type=refresh_token&refresh_token=" + rotated).body, "error"));
    // Tokens of another code stay.
    EXPECT_FALSE(
        member(token("grant_type=refresh_token&refresh_token=" + other).body, "refresh_token").empty());
}

TEST_F(StrictOAuthServerTest, ControlDeniesAndAppendsAFragment) {
    const std::string query = "client_id=palvo-test&redirect_uri=" + std::string(kRedirectParameter) +
                              "&response_type=code&state=S";
    ASSERT_TRUE(server->control("POST", "/config", R"({"fragment": true})"));
    const std::string granted = authorize(query);
    // rfind equal to size minus 4 means the Location ends in "#_=_". parameter stops at '#', so
    // the code is still readable.
    EXPECT_EQ(granted.size() - 4, granted.rfind("#_=_")) << granted;
    EXPECT_FALSE(parameter(granted, "code").empty()) << granted;

    ASSERT_TRUE(server->control("POST", "/config", R"({"deny": true, "fragment": false})"));
    // The space in the description is encoded as '+', and the state is echoed back after it.
    EXPECT_EQ(std::string(OAuthServerProcess::kRedirectUri) +
                  "?error=access_denied&error_description=User+denied&state=S",
              authorize(query));
}

// Resource listeners "a" and "b" on further addresses at the token port: they take the tokens the
// token endpoint issued, name themselves and the request's sequence in the log, and one of them dies
// with the connections it accepted while the other serves on.
TEST(StrictOAuthServerResourceListenersTest, ShareTheTokensLogTheirNameAndDieWithTheirConnections) {
    // This test starts its own server with extra listeners, apart from the fixture's shared one.
    OAuthServerProcess server;
    ASSERT_TRUE(server.start(nullptr, {{"127.0.0.2", "a"}, {"127.0.0.3", "b"}})) << server.process().output();
    Answer granted;
    ASSERT_TRUE(post(server.tokenPort(), "/token", kForm + "Authorization: " + kGoodBasic + "\r\n",
                     "grant_type=password&username=user&password=secret%20word", granted));
    // The request stops at the "X-Sequence" value so that each send can append its own number and
    // the blank line. It has no "Connection: close", so receive reads by Content-Length and the
    // connection stays open for later use.
    const std::string me = "GET /api/me HTTP/1.1\r\nHost: server.test\r\nAuthorization: Bearer " +
                           member(granted.body, "access_token") + "\r\nX-Sequence: ";
    // Both connect to the token port number, but on other loopback addresses, where the named
    // listeners bind.
    TlsConnection a("127.0.0.2", server.tokenPort());
    TlsConnection b("127.0.0.3", server.tokenPort());
    for (auto [connection, sequence] : {std::pair{&a, "1"}, std::pair{&b, "2"}}) {
        Answer answer;
        ASSERT_TRUE(connection->send(me + sequence + "\r\n\r\n") && connection->receive(answer, false));
        EXPECT_EQ(0u, answer.head.find("HTTP/1.1 200 ")) << answer.head;
    }
    std::string log;
    ASSERT_TRUE(server.control("GET", "/log", "", &log));
    // The braces are escaped for the regex, and [^{}]* skips the other members without leaving the
    // entry.
    for (const char* entry : {R"(\{"listener": "a", "path": "/api/me", [^{}]*, "sequence": "1"\})",
                              R"(\{"listener": "b", "path": "/api/me", [^{}]*, "sequence": "2"\})"}) {
        EXPECT_TRUE(std::regex_search(log, std::regex(entry))) << entry << "\n" << log;
    }

    // The token listener and an unknown name cannot be killed; only a resource listener can.
    EXPECT_FALSE(server.control("POST", "/kill", R"({"listener": "token"})"));
    EXPECT_FALSE(server.control("POST", "/kill", R"({"listener": "c"})"));
    ASSERT_TRUE(server.control("POST", "/kill", R"({"listener": "b"})"));
    EXPECT_TRUE(b.endedByServer());
    // After the kill, a new handshake to b's address fails.
    EXPECT_FALSE(TlsConnection("127.0.0.3", server.tokenPort()).open());
    Answer answer;
    ASSERT_TRUE(a.send(me + "3\r\n\r\n") && a.receive(answer, false));
    EXPECT_EQ(0u, answer.head.find("HTTP/1.1 200 ")) << answer.head;
    std::string accepted;
    ASSERT_TRUE(server.control("GET", "/accepted", "", &accepted));
    // One connection each: the token listener's comes from the /token post, and a and b each have
    // theirs. The failed connection to b is not counted.
    EXPECT_EQ(R"({"token": 1, "a": 1, "b": 1})", accepted);
}

}  // namespace
}  // namespace peers
