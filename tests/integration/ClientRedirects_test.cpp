// Client requests end to end: through the shared client session over the shared HTTP session, the
// "https" I/O provider factory and a network instance whose HTTPS connections reach "server.test" on
// loopback, to nginx over TLS and to the scripted TLS peer, which shows what went on the wire when
// a redirect is followed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/testing/RecordingDownloadListener.h"
#include "comm/httpclient/testing/RecordingClientListener.h"
#include "peers/http/ScriptedHttpPeer.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "tests/integration/SharedClientSessionRig.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

using comm::httpclient::RecordingClientListener;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kTimeoutMs = 20000;
constexpr int32_t kPost = 1;

peers::PeerTls peerTls() {
    const TestCertificateSet& certs = TestCertificateSet::instance();
    return {certs.leaf->pem(), certs.leafKey->privateKeyPem(), certs.intermediate->pem()};
}

// An answer that closes its connection, so that each request of a test comes on a connection of
// its own and the peer's scripts follow them in order.
std::string closingAnswer(const std::string& statusLine, const std::string& headers) {
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

class ClientRedirectsTest : public ::testing::Test {
protected:
    void SetUp() override { rig_.open(); }
    void TearDown() override { rig_.close(); }

    // Sends method to path on server.test (at port, or the default when 0) with body (none when
    // empty) and a Content-Type.
    void send(int32_t method, uint16_t port, const std::string& path, const std::string& body) {
        comm::http::HttpRequest request;
        request.method = method;
        const std::string origin =
            port == 0 ? "https://server.test" : "https://server.test:" + std::to_string(port);
        request.uri = QDString((origin + path).c_str());
        comm::http::IHttpBodyUploadPtr upload;
        if (!body.empty()) {
            request.headers.push_back({QDString("Content-Type"), QDString("text/plain")});
            ASSERT_EQ(
                rig_.client()->createMemoryBodyUpload(QDMemBlock(body.data(), body.size()), upload).getCode(),
                QDError::eNoError);
        }
        ASSERT_EQ(
            rig_.client()
                ->createExchangeRequest(request, upload, kTimeoutMs, false, true, nullptr, caller_, exchange_)
                .getCode(),
            QDError::eNoError);
    }

    SharedClientSessionRig rig_;
    const std::shared_ptr<RecordingClientListener> caller_ = std::make_shared<RecordingClientListener>();
    comm::http::IHttpExchangePtr exchange_;  // kept until the outcome
};

TEST_F(ClientRedirectsTest, APlainGetThroughTheSharedClientSessionReachesNginx) {
    NginxProcess server;
    const TestCertificateSet& certs = TestCertificateSet::instance();
    ASSERT_TRUE(
        server.start({{"small.txt", "hello"}}, NginxTls{certs.leaf.get(), {certs.intermediate.get()}, ""}))
        << server.process().output();
    rig_.startOn(server.port());

    send(0, server.port(), "/small.txt", "");
    EXPECT_THAT(caller_->waitFor(1), ElementsAre("answer 200 hello"));
}

// Both download kinds follow nginx's 302 to a file, served with its length or chunked: the pushed
// pieces and the written file are the file byte for byte.
TEST_F(ClientRedirectsTest, DownloadsFollowA302ToAFileServedWithALengthOrChunked) {
    constexpr uint64_t kSize = 300000;
    NginxProcess server;
    server.addGeneratedFile("target.bin", kSize);
    server.addServerDirective("location = /moved { return 302 /target.bin; }");
    server.addServerDirective(std::string("location = /moved-chunked { return 302 ") +
                              NginxProcess::kChunkedPrefix + "target.bin; }");
    const TestCertificateSet& certs = TestCertificateSet::instance();
    ASSERT_TRUE(server.start({}, NginxTls{certs.leaf.get(), {certs.intermediate.get()}, ""}))
        << server.process().output();
    rig_.startOn(server.port());
    const std::string expected = NginxProcess::generatedContent(kSize);
    platform::testing::FakeTree folder;
    for (const char* path : {"/moved", "/moved-chunked"}) {
        SCOPED_TRACE(path);
        comm::http::HttpRequest request;
        request.uri = QDString(("https://server.test:" + std::to_string(server.port()) + path).c_str());

        const auto pushed = std::make_shared<comm::http::RecordingDownloadListener>();
        comm::http::IHttpPushStreamDownloadPtr pushing;
        ASSERT_EQ(rig_.client()
                      ->createPushStreamDownloadRequest(request, nullptr, kTimeoutMs, false, true, nullptr,
                                                        pushed, pushing)
                      .getCode(),
                  QDError::eNoError);
        ASSERT_TRUE(pushed->waitForOutcome());
        EXPECT_THAT(pushed->heard(), ElementsAre("headers 200", "chunks", "done"));
        EXPECT_TRUE(pushed->body() == expected);

        const std::string target = folder.path("target.bin");
        const auto written = std::make_shared<comm::http::RecordingDownloadListener>();
        comm::http::IHttpFileDownloadPtr file;
        ASSERT_EQ(rig_.client()
                      ->createFileDownloadRequest(request, nullptr, kTimeoutMs, false, true,
                                                  QDString(target.c_str()), nullptr, written, file)
                      .getCode(),
                  QDError::eNoError);
        ASSERT_TRUE(written->waitForOutcome());
        EXPECT_THAT(written->heard(), ElementsAre("downloaded 200"));
        std::ifstream stream(target, std::ios::binary);
        std::ostringstream content;
        content << stream.rdbuf();
        EXPECT_TRUE(content.str() == expected);
    }
}

// The instance sends every HTTPS connection to the peer, whatever port an address names, so the
// addresses here leave the port out and the location can be written before the peer has its port.
TEST_F(ClientRedirectsTest, ABodyGoesAgainAfter307AndGoesWithItsHeadersAfter303) {
    struct Case {
        const char* status;
        std::string second;  // the start of the second request's bytes
        bool body;           // it carries the body and the headers that describe it
    };
    const Case cases[] = {
        {"307 Temporary Redirect", "POST /b HTTP/1.1\r\n", true},
        {"303 See Other", "GET /b HTTP/1.1\r\n", false},
    };
    std::vector<peers::PeerScript> scripts;
    for (const Case& c : cases) {
        scripts.push_back(
            peers::respondWith(closingAnswer(c.status, "Location: https://server.test/b\r\n"), {}, true));
        scripts.push_back(peers::respondWith(closingAnswer("200 OK", ""), {}, true));
    }
    peers::ScriptedHttpPeer peer(scripts, peerTls());
    ASSERT_NE(peer.port(), 0);
    rig_.startOn(peer.port(), peer.host());
    size_t connection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        send(kPost, 0, "/a", "hello");
        const std::vector<std::string> heard = caller_->waitFor(connection / 2 + 1);
        ASSERT_EQ(heard.size(), connection / 2 + 1);
        EXPECT_EQ(heard.back(), "answer 200 ");
        const std::string first = peer.received(connection++);
        const std::string second = peer.received(connection++);
        EXPECT_THAT(first, ::testing::StartsWith("POST /a HTTP/1.1\r\n"));
        EXPECT_THAT(first, HasSubstr("Content-Type: text/plain\r\n"));
        EXPECT_THAT(first, ::testing::EndsWith("\r\n\r\nhello"));
        EXPECT_THAT(second, ::testing::StartsWith(c.second));
        if (c.body) {
            EXPECT_THAT(second, HasSubstr("Content-Type: text/plain\r\n"));
            EXPECT_THAT(second, ::testing::EndsWith("\r\n\r\nhello"));
        } else {
            EXPECT_THAT(second, Not(HasSubstr("Content-Type")));
            EXPECT_THAT(second, Not(HasSubstr("Content-Length")));
            EXPECT_THAT(second, ::testing::EndsWith("\r\n\r\n"));
        }
    }
    EXPECT_TRUE(peer.waitDone());
}

}  // namespace
}  // namespace qdtest
