// The redirect-following download against scripted HTTP peers and openssl s_server on loopback: a
// chain of peers, each redirecting to the next, shows what is followed, how far, over which
// connection and with which look-ups.
#include "sockets/jinet/http/JHttpDataRedirectCoordinator.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketConnectManager.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using Peer = peers::ScriptedHttpPeer;

// The host name of the test certificates' leaf, answered as 127.0.0.1.
constexpr char kHost[] = "server.test";
// The run's overall time-out; only a broken run comes near it.
constexpr uint32_t kTimeoutMs = 10000;

// Content-Length 0 gives the redirect response an empty body, so its head is the whole answer.
std::string redirectTo(uint32_t status, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\n\r\n";
}

// The length comes from the body itself; for example, "the document" gives Content-Length: 12.
std::string okWith(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The peer's URL, by its address unless host names it.
std::string urlOf(const Peer& peer, const std::string& host = "") {
    // Every URL asks for /doc; a non-empty host replaces the peer's address, as in urlOf(peer,
    // "docs.test").
    return "http://" + (host.empty() ? peer.host() : host) + ":" + std::to_string(peer.port()) + "/doc";
}

// What the download told its listeners, in order.
class Recorder : public jhttp::IHttpDataListener, public IHttpRedirectListener {
public:
    void handleHttpCompleted(const jhttp::JHttpResponse& response,
                             const std::shared_ptr<QDMemBlock>& block) override {
        events.push_back("completed " + std::to_string(response.getStatusCode()));
        // Copies the collected bytes out of the block, which must be non-null here.
        body.assign(reinterpret_cast<const char*>(block->getData()), block->getSize());
        ended = true;
    }
    void handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse& /*response*/) override {
        const std::string text = result.getText();
        // Keeps only the text before the first " at ", so the expectations compare the bare
        // message; a text without " at " stays whole, because npos keeps everything.
        events.push_back("failed " + std::to_string(result.getCode()) + " " +
                         text.substr(0, text.find(" at ")));
        ended = true;
    }
    void handleHttpCancelled() override {
        events.push_back("cancelled");
        ended = true;
    }
    void handleRedirect(const QDString& location, uint32_t status) override {
        events.push_back("redirect " + std::to_string(status) + " " + location.c_str());
    }
    void handleRedirectLimit() override { events.push_back("limit"); }

    std::vector<std::string> events;
    std::string body;
    bool ended = false;
};

class JHttpDataRedirectCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets the TLS runs verify the test leaf, which is signed by the test root.
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        // The default answer for every name; tests that need another answer replace it.
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
    }
    // Empties OpenSSL's error queue so that errors left by one test do not show up in the next.
    void TearDown() override { ERR_clear_error(); }

    // Downloads url and drives the scheduler until the outcome; the listener's events.
    const std::vector<std::string>& fetch(const std::string& url) {
        JHttpDataRedirectCoordinatorPtr coordinator;
        // EXPECT rather than ASSERT, because a function returning a reference cannot use ASSERT's
        // early return.
        EXPECT_EQ(JHttpDataRedirectCoordinator::create(coordinator).getCode(), 2000u);
        std::shared_ptr<jscheduler::ISocketConnectManager> manager;
        EXPECT_EQ(jscheduler::JSocketConnectManager::create(manager).getCode(), 2000u);
        // The cast reaches the concrete manager, which is the type that takes a socket creator.
        static_cast<jscheduler::JSocketConnectManager&>(*manager).setSocketCreator(
            config_->createTcpSocketCreator(false));
        coordinator->setSocketManager(manager);
        // The policy is built for kHost, so the first request's Host field names kHost even when
        // the URL is numeric.
        coordinator->setPolicy(config_->createHttpPolicy(kHost));
        coordinator->setDataListener(&recorder_);
        coordinator->setConfig(config_.get());
        coordinator->setRedirectListener(&recorder_);
        coordinator->setUrl(QDString(url.c_str()));
        coordinator->start(&scheduler_, kTimeoutMs);
        // The pass cap bounds the loop if no outcome ever arrives; otherwise it stops at the first
        // completed, failed or cancelled report.
        for (int pass = 0; pass < 2000 && !recorder_.ended; ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_TRUE(recorder_.ended);
        // Events live in recorder_, so the returned reference stays valid after the coordinator is
        // reset.
        coordinator->reset();
        return recorder_.events;
    }

    // Peers visited in order: each redirects with status to the next; the last plays last.
    void chain(const std::vector<uint32_t>& statuses, const std::string& last) {
        // Any previous peers are dropped before a new chain is built.
        peers_.clear();
        peers_.resize(statuses.size() + 1);
        // The chain is built from its end, because each redirect's Location needs the next peer's
        // port. For example, {301, 302, 307} gives four peers: peers_[3] serves last, and
        // peers_[2] answers 307 toward peers_[3].
        peers_.back() =
            std::make_unique<Peer>(std::vector<peers::PeerScript>{peers::respondWith(last, {}, true)});
        // Counts from size-1 down to 0; the post-decrement test stops before the unsigned index
        // wraps.
        for (size_t i = statuses.size(); i-- > 0;) {
            peers_[i] = std::make_unique<Peer>(std::vector<peers::PeerScript>{
                peers::respondWith(redirectTo(statuses[i], urlOf(*peers_[i + 1])), {}, true)});
        }
    }

    jscheduler::JScriptedResolver resolver_;
    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    Recorder recorder_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(JHttpDataRedirectCoordinatorTest, ThreeRedirectsAreFollowedEachToANewConnectionAndTheBodyCollected) {
    // Three redirects, one under the limit of three, so the fourth peer's 200 is fetched.
    chain({301, 302, 307}, okWith("the document"));
    EXPECT_EQ(
        fetch(urlOf(*peers_[0])),
        (std::vector<std::string>{"redirect 301 " + urlOf(*peers_[1]), "redirect 302 " + urlOf(*peers_[2]),
                                  "redirect 307 " + urlOf(*peers_[3]), "completed 200"}));
    EXPECT_EQ(recorder_.body, "the document");
    // Each peer must have seen exactly one GET on a connection of its own.
    for (size_t i = 0; i < peers_.size(); ++i) {
        ASSERT_TRUE(peers_[i]->waitDone());
        const std::vector<std::string> heads = peers_[i]->requestHeads(0);
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /doc HTTP/1.1");
        // The policy's host for the first URL; each redirect's own host and port after it.
        const std::string host =
            i == 0 ? std::string(kHost) : peers_[i]->host() + ":" + std::to_string(peers_[i]->port());
        EXPECT_NE(heads[0].find("\r\nHost: " + host + "\r\n"), std::string::npos) << heads[0];
    }
    // Numeric hosts are never looked up.
    EXPECT_EQ(resolver_.calls(), 0);
}

TEST_F(JHttpDataRedirectCoordinatorTest, AFourthRedirectFailsAfterTheLimitIsReported) {
    // Four redirect statuses against a limit of three. The first three are followed, with
    // redirects_ reaching 3; the fourth peer's 302 meets redirects_ == kMaxRedirects, so the limit
    // is reported and the run fails.
    chain({302, 303, 302, 302}, okWith("never fetched"));
    EXPECT_EQ(
        fetch(urlOf(*peers_[0])),
        (std::vector<std::string>{"redirect 302 " + urlOf(*peers_[1]), "redirect 303 " + urlOf(*peers_[2]),
                                  "redirect 302 " + urlOf(*peers_[3]), "limit",
                                  "failed 4004 Maximum number of redirects exceeded"}));
    ASSERT_TRUE(peers_[3]->waitDone());
    // The fourth peer answered its request, but its redirect was never followed.
    EXPECT_EQ(peers_[3]->requestHeads(0).size(), 1u);
    // The last peer is never contacted.
    EXPECT_TRUE(peers_[4]->requestHeads(0).empty());
}

TEST_F(JHttpDataRedirectCoordinatorTest, AHostNameIsLookedUpForEachUrlThatNamesOne) {
    chain({302}, okWith("named"));
    const std::string address = peers_[0]->host();
    // docs.test is answered with the first peer's address.
    resolver_.answer({{AF_INET, address.c_str()}});
    EXPECT_EQ(fetch(urlOf(*peers_[0], "docs.test")),
              (std::vector<std::string>{"redirect 302 " + urlOf(*peers_[1]), "completed 200"}));
    EXPECT_EQ(recorder_.body, "named");
    // Only the first URL names a host; the redirect's Location is numeric, so there is just one
    // look-up.
    EXPECT_EQ(resolver_.calls(), 1);
    EXPECT_EQ(resolver_.lastHost(), "docs.test");
}

TEST_F(JHttpDataRedirectCoordinatorTest, AFailedLookUpFailsTheRun) {
    // Every look-up fails with EAI_NONAME.
    resolver_.fail(EAI_NONAME);
    const std::vector<std::string>& events = fetch("http://nowhere.test/doc");
    ASSERT_EQ(events.size(), 1u);
    // Only the first event must start with "failed "; the exact text comes from the look-up.
    EXPECT_EQ(events[0].rfind("failed ", 0), 0u) << events[0];
    // The failure text names the host that could not be resolved.
    EXPECT_NE(events[0].find("nowhere.test"), std::string::npos) << events[0];
}

TEST_F(JHttpDataRedirectCoordinatorTest, FailuresOfTheRedirectsThemselves) {
    struct Case {
        const char* name;
        std::string answer;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"308 is not followed", redirectTo(308, "http://127.0.0.1:1/"),
         "failed 4004 HTTP request failed: 308 Moved"},
        {"305 is not followed", redirectTo(305, "http://127.0.0.1:1/"),
         "failed 4004 HTTP request failed: 305 Moved"},
        {"no Location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n",
         "failed 4004 Malformed HTTP redirect"},
        {"another scheme", redirectTo(302, "ftp://127.0.0.1:1/doc"), "failed 4004 Bad URL"},
        {"a Location that is no URL", redirectTo(302, "http://127.0.0.1:99999/"), "failed 4004 Bad URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's events and ended flag.
        recorder_ = Recorder();
        Peer peer({peers::respondWith(c.answer, {}, true)});
        const std::vector<std::string>& events = fetch(urlOf(peer));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.failure);
    }
}

// Covers the switch from clear text to TLS in the middle of a run, with secure_ false before the
// redirect and true after it.
TEST_F(JHttpDataRedirectCoordinatorTest, HttpsGoesOverTlsAlsoAfterARedirectFromHttp) {
    qdtest::OpensslTlsServer server;
    // -www makes s_server answer any request with a status page describing the session.
    ASSERT_TRUE(server.start(*qdtest::TestCertificateSet::instance().leaf,
                             {qdtest::TestCertificateSet::instance().intermediate.get()},
                             {"-tls1_2", "-www"}))
        << server.process().output();
    const std::string secure = std::string("https://") + kHost + ":" + std::to_string(server.port()) + "/";
    Peer peer({peers::respondWith(redirectTo(302, secure), {}, true)});
    EXPECT_EQ(fetch(urlOf(peer)), (std::vector<std::string>{"redirect 302 " + secure, "completed 200"}));
    // s_server's page shows the TLS session it served the request over.
    EXPECT_NE(recorder_.body.find("Protocol  : TLSv1.2"), std::string::npos) << recorder_.body;
    // The https URL names kHost, so the host is looked up and answered with the default 127.0.0.1.
    EXPECT_EQ(resolver_.lastHost(), kHost);
}

// A name with an address of each family is fetched from whichever of them its server listens on: the
// IPv4 address first, the IPv6 one once that was refused.
TEST_F(JHttpDataRedirectCoordinatorTest, ANameWithAddressesOfBothFamiliesIsFetchedFromEither) {
    // One server per pass, listening on one family only. The answer lists IPv6 first, but
    // onDnsQueryResolved takes the front of each family's list separately.
    for (const char* listening : {"127.0.0.1", "[::1]"}) {
        SCOPED_TRACE(listening);
        recorder_ = Recorder();
        qdtest::OpensslTlsServer server;
        ASSERT_TRUE(server.start(*qdtest::TestCertificateSet::instance().leaf,
                                 {qdtest::TestCertificateSet::instance().intermediate.get()}, {"-www"},
                                 std::string(listening) + ":0"))
            << server.process().output();
        resolver_.answer({{AF_INET6, "::1"}, {AF_INET, "127.0.0.1"}});
        const std::string url = std::string("https://") + kHost + ":" + std::to_string(server.port()) + "/";
        // Whichever family listens, the run ends with a completed 200 and no other event.
        EXPECT_EQ(fetch(url), (std::vector<std::string>{"completed 200"}));
    }
}

TEST_F(JHttpDataRedirectCoordinatorTest, ARedirectFromHttpsBackToHttpIsRefused) {
    Peer plain({peers::respondWith(okWith("in clear"), {}, true)});
    // s_server -HTTP sends the named file as the whole response; it reads files from its working
    // folder, this test's, so the file lives in a folder of its own there.
    const std::filesystem::path folder = "redirect-test-files";
    // The file holds a complete raw HTTP response, which s_server -HTTP sends as it stands.
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "moved") << redirectTo(302, urlOf(plain));
    qdtest::OpensslTlsServer server;
    ASSERT_TRUE(server.start(*qdtest::TestCertificateSet::instance().leaf,
                             {qdtest::TestCertificateSet::instance().intermediate.get()},
                             {"-tls1_2", "-HTTP"}))
        << server.process().output();
    const std::vector<std::string>& events =
        fetch(std::string("https://") + kHost + ":" + std::to_string(server.port()) + "/" + folder.string() +
              "/moved");
    // Removed right after the run, before the checks.
    std::filesystem::remove_all(folder);
    // The redirect is reported before its target is refused: once the run is on TLS, mayFetch
    // turns down "http".
    EXPECT_EQ(events, (std::vector<std::string>{"redirect 302 " + urlOf(plain), "failed 4004 Bad URL"}));
    // The clear-text peer never receives a request.
    EXPECT_TRUE(plain.requestHeads(0).empty());
}

TEST_F(JHttpDataRedirectCoordinatorTest, HttpsWithoutTheRealTlsFactoryIsRefused) {
    JInetInstance bare;
    // A configuration without installTlsServices has no real TLS factory, so any "https" URL fails
    // mayFetch before any look-up or connection.
    config_ = std::make_shared<JInetConfig>();
    ASSERT_EQ(bare.installService(config_).getCode(), 2000u);
    ASSERT_EQ(bare.installService(std::make_shared<JAddressResolverInstaller>()).getCode(), 2000u);
    EXPECT_EQ(fetch("https://127.0.0.1:1/doc"), (std::vector<std::string>{"failed 4004 Bad URL"}));
}

}  // namespace
}  // namespace sockets::jinet
