// The meeting-service stand-in as the application's TLS layer meets it: the library's TLS client completes a
// TLS 1.2 handshake on both address families, while clients that offer another version, suite or curve are
// refused; and two stand-ins run side by side without sharing ports or folders, and leave no process behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "sockets/linksec/testing/TlsSocketDriver.h"
#include "tests/support/MeetingServiceProcess.h"

namespace {

using qdtest::MeetingServiceProcess;

// Reads the whole file at path through its stream buffer; a file that cannot be opened gives an
// empty string.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A TCP connection to 127.0.0.1:port; -1 when it fails.
int connectLoopback(uint16_t port) {
    // When socket() itself fails, fd is -1, the connect branch is skipped and that -1 is returned,
    // so callers see one failure value for both steps.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A report with a secret in its body, closing the connection after the answer.
const std::string kReport =
    "POST /report/v1 HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nX-Topic: "
    "Vantor.Palvo.Integrations\r\n"
    "Content-Type: application/json\r\nContent-Length: 36\r\n\r\n{\"event\": \"start\", \"token\": "
    "\"t0k3n\"}";

// Writes request on ssl and reads the answer until the stand-in closes.
std::string exchange(SSL* ssl, const std::string& request) {
    // A short or failed write returns an empty answer, which then fails the caller's check for a
    // status line at offset 0.
    if (SSL_write(ssl, request.data(), static_cast<int>(request.size())) !=
        static_cast<int>(request.size())) {
        return {};
    }
    std::string answer;
    char buffer[4096];
    for (int n = SSL_read(ssl, buffer, sizeof(buffer)); n > 0; n = SSL_read(ssl, buffer, sizeof(buffer))) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

class MeetingServiceStandinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = new MeetingServiceProcess();
        ASSERT_TRUE(service->start()) << service->process().output();
    }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(service->control("POST", "/_standin/reset")); }
    // Clears this thread's OpenSSL error queue so errors left by a refused handshake do not show
    // up in the next test.
    void TearDown() override { ERR_clear_error(); }

    static MeetingServiceProcess* service;
};

MeetingServiceProcess* MeetingServiceStandinTest::service = nullptr;

TEST_F(MeetingServiceStandinTest, TheLibrarysTlsClientShakesHandsOnBothFamilies) {
    linksec::testing::trustTestRootInSystemStore();
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    const auto manager =
        linksec::testing::clientManager(linksec::testing::blockOf(fileText(service->caFile())));
    ASSERT_NE(manager, nullptr);
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
        const auto connection = linksec::testing::connectionFor(*manager, "localhost");
        ASSERT_NE(connection, nullptr);
        linksec::testing::TlsSocketDriver driver;
        ASSERT_TRUE(driver.connect(service->port(), family));
        const QDResult done = driver.handshake(*connection);
        // Expects result code 2000 from the handshake, printing the result's text when it differs.
        EXPECT_EQ(done.getCode(), 2000u) << done.getText();
    }
}

TEST_F(MeetingServiceStandinTest, RefusesOtherVersionsSuitesAndCurves) {
    struct Case {
        const char* name;
        int version;          // the only version the client offers
        const char* ciphers;  // TLS 1.2 and older
        const char* groups;
        bool accepted;
    };
    const Case cases[] = {
        {"the stand-in's own", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", "P-256", true},
        {"TLS 1.1", TLS1_1_VERSION, "ECDHE-RSA-AES128-SHA", "P-256", false},
        {"TLS 1.3", TLS1_3_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", "P-256", false},
        {"another suite of the library", TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", "P-256", false},
        {"RSA key exchange", TLS1_2_VERSION, "AES128-GCM-SHA256", "P-256", false},
        {"another curve", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", "X25519", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh context, so no setting from one case reaches the next.
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                  SSL_CTX_free);
        ASSERT_NE(context, nullptr);
        // Level 0 lets this client offer TLS 1.1 at all, so that a refusal is the stand-in's.
        SSL_CTX_set_security_level(context.get(), 0);
        // Equal minimum and maximum make the client offer exactly c.version; the cipher list below
        // does not limit TLS 1.3 suites, so in the TLS 1.3 case only the version can cause the
        // refusal.
        ASSERT_EQ(SSL_CTX_set_min_proto_version(context.get(), c.version), 1);
        ASSERT_EQ(SSL_CTX_set_max_proto_version(context.get(), c.version), 1);
        ASSERT_EQ(SSL_CTX_set_cipher_list(context.get(), c.ciphers), 1);
        // The groups list limits the curves offered for ECDHE, so the X25519 case offers no P-256
        // at all.
        ASSERT_EQ(SSL_CTX_set1_groups_list(context.get(), c.groups), 1);
        ASSERT_EQ(SSL_CTX_load_verify_locations(context.get(), service->caFile().c_str(), nullptr), 1);
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
        const int fd = connectLoopback(service->port());
        ASSERT_GE(fd, 0);
        SSL_set_fd(ssl.get(), fd);
        SSL_set1_host(ssl.get(), "localhost");
        // Any refusal, whatever alert or error caused it, shows up as SSL_connect returning
        // something other than 1.
        const bool connected = SSL_connect(ssl.get()) == 1;
        EXPECT_EQ(connected, c.accepted);
        if (connected) {
            EXPECT_STREQ(SSL_get_version(ssl.get()), "TLSv1.2");
            EXPECT_STREQ(SSL_get_cipher_name(ssl.get()), "ECDHE-RSA-AES128-GCM-SHA256");
            // find returns 0 only when the answer starts with the status line, and npos for an
            // empty answer.
            EXPECT_EQ(0u, exchange(ssl.get(), kReport).find("HTTP/1.1 200 "));
        }
        ::close(fd);
        // The descriptor is closed above because SSL_set_fd leaves it open; clearing the error
        // queue keeps a refused case's errors out of the next case.
        ERR_clear_error();
    }
    // The one request that got through, as the stand-in logged it: secrets masked.
    std::vector<MeetingServiceProcess::Request> log;
    ASSERT_TRUE(service->requestLog(log));
    // Only the accepted case sent kReport, so exactly one entry is expected.
    ASSERT_EQ(log.size(), 1u);
    const MeetingServiceProcess::Request& report = log[0];
    // "ipv4" because connectLoopback always dials 127.0.0.1.
    EXPECT_EQ(report.family, "ipv4");
    EXPECT_EQ(report.host, "localhost");
    EXPECT_EQ(report.method, "POST");
    EXPECT_EQ(report.path, "/report/v1");
    EXPECT_EQ(report.xTopic, "Vantor.Palvo.Integrations");
    EXPECT_EQ(report.contentType, "application/json");
    // kReport carries no Authorization header, which the log records as "none".
    EXPECT_EQ(report.authorization, "none");
    EXPECT_EQ(report.status, 200);
    // The token value in the body is logged as "(secure)", while the event value stays as sent.
    EXPECT_EQ(report.body, (std::map<std::string, std::string>{{"event", "start"}, {"token", "(secure)"}}));
}

TEST(MeetingServiceStandinProcesses, TwoRunSideBySideAndLeaveNothingBehind) {
    MeetingServiceProcess first;
    MeetingServiceProcess second;
    ASSERT_TRUE(first.start()) << first.process().output();
    ASSERT_TRUE(second.start()) << second.process().output();
    EXPECT_NE(first.port(), second.port());
    EXPECT_NE(first.controlPort(), second.controlPort());
    EXPECT_NE(first.folder(), second.folder());
    EXPECT_NE(fileText(first.caFile()), fileText(second.caFile()));
    // Only the client id's length is checked: 32 characters.
    EXPECT_EQ(first.clientId().size(), 32u);
    ASSERT_TRUE(first.control("POST", "/_standin/reset"));

    std::vector<MeetingServiceProcess::Request> log;
    ASSERT_TRUE(second.requestLog(log));
    EXPECT_TRUE(log.empty());

    // The pids are taken before stop, while both processes are still running.
    std::vector<pid_t> pids = {first.pid(), second.pid()};
    first.stop();
    second.stop();
    for (const pid_t pid : pids) {
        // Signal 0 sends nothing and only checks that the process exists; -1 with ESRCH means no
        // process with that pid remains, not even an unreaped zombie, so stop also reaped it.
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    // After stop nothing answers on the control port, so the request fails.
    EXPECT_FALSE(first.control("GET", "/_standin/log"));
}

}  // namespace
