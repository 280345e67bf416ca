// The script parser: its text routines over a table of INS and PAC texts, and whole tasks against
// scripted HTTP peers on loopback (downloads, HTTP and INS redirects, failures, the PAC switch).
#include "sockets/jinet/sniff/JScriptParser.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/sniff/JScriptParserCreator.h"
#include "sockets/jinet/sniff/testing/JRecordingScriptListener.h"
#include "sockets/jscheduler/JParallelDirector.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/OpensslTlsServer.h"

namespace sockets::jinet {
namespace {

using Peer = peers::ScriptedHttpPeer;
using Events = std::vector<std::string>;

// Only a broken run comes near it.
constexpr uint32_t kParserTimeoutMs = 10000;

// The Content-Length matches the body byte for byte.
std::string okWith(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string urlOf(const Peer& peer, const std::string& path = "/proxy.pac") {
    return "http://" + peer.host() + ":" + std::to_string(peer.port()) + path;
}

// What the text routines report for text, as the parser's body handling runs them.
Events scanText(const std::string& text, bool pacAllowed = true) {
    testing::JRecordingScriptListener listener;
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Follows the same branches as handleHttpCompleted, but with no download, no redirect
    // following and no finish. A found INS address is recorded as a "redirect <url>" event so that
    // the table can check it.
    if (JScriptParser::isIns(lower)) {
        JScriptParser::parseInsProxies(text, lower, &listener);
        std::string url;
        if (JScriptParser::findInsRedirect(text, lower, url)) {
            listener.events.push_back("redirect " + url);
        }
    } else if (pacAllowed) {
        // The same deltas and word order as kPacWords. Each event reads as kind, proxy and delta,
        // so "1 p1:8080 -20" is kind 1, proxy p1:8080, delta -20.
        JScriptParser::scanPac(text, lower, "proxy", 1, -20, &listener);
        JScriptParser::scanPac(text, lower, "socks", 2, -25, &listener);
    }
    return listener.events;
}

TEST(JScriptParserText, InsAndPacTexts) {
    struct Case {
        const char* name;
        std::string text;
        Events reports;
    };
    // Each case lists its reports in the order the listener hears them. An empty list means
    // nothing is reported.
    const std::vector<Case> cases = {
        {"a semicolon ends each PAC entry",
         "function FindProxyForURL(url, host) { return \"PROXY p1:8080; SOCKS s1:1080; DIRECT\"; }",
         {"1 p1:8080 -20", "2 s1:1080 -25"}},
        {"a quote after the port stays in the entry, and the port reads up to it",
         "return \"PROXY p2:3128\";",
         {"1 p2:3128 -20"}},
        {"the word inside a longer word, followed by a blank",
         "var noproxy h1:81;\nFindProxyForURL (u, h)",
         {"1 h1:81 -20"}},
        {"the word followed by no blank", "return \"PROXY:p3:80\" + proxyx p4:80;", {}},
        {"several blanks and a tab before the entry", "PROXY  \tp5:8000", {"1 p5:8000 -20"}},
        {"the word at the very end", "return PROXY", {}},
        {"entries in comments are none the script uses; a quoted address holds no comment",
         "// PROXY c1:1\n/* SOCKS c2:2\n PROXY c3:3 */ if (url == 'http://a') return \"PROXY q1:1\"; // "
         "PROXY c4:4",
         {"1 q1:1 -20"}},
        {"a comment left open runs to the end", "return 'PROXY q2:2'; /* PROXY c5:5", {"1 q2:2 -20"}},
        {"an escaped quote stays in its text", "x = 'it\\'s // not a comment PROXY q3:3';", {"1 q3:3 -20"}},
        {"an empty bracketed host names nothing", "PROXY []:08; PROXY [ ]:80", {}},
        {"a host without port", "PROXY p6; SOCKS s6", {}},
        {"user information before a host names no proxy; the entries after it still count",
         "return \"PROXY u@p9:80; PROXY u:pw@p10:80; SOCKS @s9:1080; PROXY p11:81\";",
         {"1 p11:81 -20"}},
        {"an INS value with user information names no proxy",
         "[Proxy]\nhttp_proxy_server=u:pw@wp:8080\nsecure_proxy_server=sec:8443\n",
         {"1 sec:8443 0"}},
        {"upper- and lower-case words; entries keep their case",
         "Proxy Host7:81\nsocks S7:1081",
         {"1 Host7:81 -20", "2 S7:1081 -25"}},
        {"INS section in capitals; values keep their case",
         "[Proxy]\r\nHTTP_Proxy_Server=WebProxy:8080\r\nSecure_Proxy_Server = sec:8443\r\n"
         "Socks_Proxy_Server\t=\tsox:1080\r\n",
         {"1 WebProxy:8080 0", "1 sec:8443 0", "2 sox:1080 -5"}},
        {"INS key without separator gives no value", "[Proxy]\nhttp_proxy_serverwp:8080\n", {}},
        {"INS key with nothing after the separator", "[URL]\nautoconfigjsurl=", {}},
        {"INS key whose separator ends the line",
         "[URL]\nautoconfigjsurl=\nautoconfigurl=http://c/z.pac",
         {"redirect http://c/z.pac"}},
        {"INS script address, the js key first",
         "[URL]\nAutoConfigURL=http://a/x.pac\nAutoConfigJSURL=http://B/y.js\n",
         {"redirect http://B/y.js"}},
        {"INS files are never scanned as PAC", "[URL]\nreturn PROXY p8:80", {}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing case in the assertion output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanText(c.text), c.reports);
    }
}

// An entry skipped for its user information is logged once, without it.
TEST(JScriptParserText, EntriesWithUserInformationAreLoggedAsSkipped) {
    // The number of entries in each text that hold user information; each one should log exactly
    // one skip line.
    const struct {
        const char* text;
        size_t skipped;
    } cases[] = {
        {"return \"PROXY alice@p9:80; PROXY alice:s3cret@p10:80; SOCKS @s9:1080; PROXY p11:81\";", 3},
        {"[Proxy]\nhttp_proxy_server=alice:s3cret@wp:8080\nsecure_proxy_server=sec:8443\n", 1},
        {"return \"PROXY p12:80\";", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QDLogCapture log;
        ASSERT_TRUE(log.attach());
        // Debug logging is on during the scan, so the debug PROXY lines are also checked for the
        // credentials.
        QDLogger::setDebugEnabled(true);
        scanText(c.text);
        QDLogger::setDebugEnabled(false);
        size_t skipped = 0;
        for (const std::string& line : log.messages()) {
            // No log line, whether debug or info, may carry the user or the password.
            EXPECT_EQ(line.find("alice"), std::string::npos) << line;
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            if (line == "JScriptParser: a proxy entry is skipped: it holds user information (\"@\")") {
                ++skipped;
            }
        }
        EXPECT_EQ(skipped, c.skipped);
    }
}

class JScriptParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every name resolves to loopback, so "server.test" in the https test reaches the local
        // TLS server.
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
    }
    void TearDown() override { ERR_clear_error(); }

    // Runs one parser made by the configuration's creator for url as the only task of a director;
    // what its listener heard.
    const Events& run(const std::string& url, uint32_t timeoutMs = kParserTimeoutMs) {
        // The parser is made through the creator, so the configuration's parameters, such as
        // eDisablePacParsing, apply to it just as they would outside the tests.
        JScriptParserCreator creator(config_.get());
        const std::shared_ptr<JScriptProcessorBase> parser = creator.createProcessor();
        EXPECT_NE(parser, nullptr);
        parser->setScriptUrl(QDString(url.c_str()));
        parser->setListener(listener_);
        jscheduler::JParallelDirectorPtr director;
        EXPECT_EQ(jscheduler::JParallelDirector::create(director).getCode(), 2000u);
        director->addTask(parser);
        director->start(&scheduler_, timeoutMs);
        // Polling stops after 3000 passes, so a task that never completes fails the completion
        // check below instead of hanging.
        for (int pass = 0; pass < 3000 && listener_->completions == 0; ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_EQ(listener_->completions, 1);
        // The events stay in listener_; tests that run more than once replace listener_ first so
        // that runs do not mix.
        return listener_->events;
    }

    jscheduler::JScriptedResolver resolver_;
    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    std::shared_ptr<testing::JRecordingScriptListener> listener_ =
        std::make_shared<testing::JRecordingScriptListener>();
};

TEST_F(JScriptParserTest, APacScriptIsDownloadedAndScanned) {
    Peer peer({peers::respondWith(okWith("return \"PROXY p1:8080; SOCKS s1:1080; DIRECT\";"), {}, true)});
    EXPECT_EQ(run(urlOf(peer)), (Events{"started", "1 p1:8080 -20", "2 s1:1080 -25", "completed"}));
    ASSERT_TRUE(peer.waitDone());
    const std::vector<std::string> heads = peer.requestHeads(0);
    ASSERT_EQ(heads.size(), 1u);
    // The request line carries only the path; the Host header carries host and port.
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /proxy.pac HTTP/1.1");
    EXPECT_NE(heads[0].find("\r\nHost: " + peer.host() + ":" + std::to_string(peer.port()) + "\r\n"),
              std::string::npos);
}

TEST_F(JScriptParserTest, AnHttpRedirectIsFollowed) {
    Peer target({peers::respondWith(okWith("PROXY moved:3128"), {}, true)});
    Peer first({peers::respondWith(
        "HTTP/1.1 302 Found\r\nLocation: " + urlOf(target, "/moved.pac") + "\r\nContent-Length: 0\r\n\r\n",
        {}, true)});
    // The 302 goes through handleRedirect; only the target's proxy is reported.
    EXPECT_EQ(run(urlOf(first)), (Events{"started", "1 moved:3128 -20", "completed"}));
}

TEST_F(JScriptParserTest, AnInsFileInCapitalsIsParsedAndItsScriptAddressFollowed) {
    Peer pac({peers::respondWith(okWith("return 'SOCKS pacsocks:1080';"), {}, true)});
    Peer ins({peers::respondWith(okWith("[Proxy]\r\nHTTP_PROXY_SERVER=InsProxy:8080\r\n[URL]\r\n"
                                        "AutoConfigJSURL=" +
                                        urlOf(pac) + "\r\n"),
                                 {}, true)});
    // The INS proxy, with delta 0, comes before the SOCKS entry (delta -25) of the script the file
    // names.
    EXPECT_EQ(run(urlOf(ins, "/x.ins")),
              (Events{"started", "1 InsProxy:8080 0", "2 pacsocks:1080 -25", "completed"}));
}

TEST_F(JScriptParserTest, AnEndlessChainOfInsFilesStopsAfterFourRedirects) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    // Each INS file names the proxy and sends the parser on to the next peer, as a file naming its
    // own address would; built from the end, since each needs the next one's port.
    std::vector<std::unique_ptr<Peer>> chain(6);
    // i-- > 0 counts down from 5 to 0 without unsigned wraparound; the last peer names a port the
    // parser must never reach.
    for (size_t i = chain.size(); i-- > 0;) {
        const std::string next =
            i + 1 < chain.size() ? urlOf(*chain[i + 1], "/self.ins") : "http://127.0.0.1:1/";
        chain[i] = std::make_unique<Peer>(std::vector<peers::PeerScript>{peers::respondWith(
            okWith("[URL]\nautoconfigjsurl=" + next + "\n[Proxy]\nhttp_proxy_server=p:1\n"), {}, true)});
    }
    const Events events = run(urlOf(*chain[0], "/self.ins"));
    // The first download and four redirects, each naming the proxy again.
    EXPECT_EQ(events,
              (Events{"started", "1 p:1 0", "1 p:1 0", "1 p:1 0", "1 p:1 0", "1 p:1 0", "completed"}));
    // chain[4] serves the fifth file, whose redirect to chain[5] is refused, so chain[5] sees no
    // request.
    EXPECT_TRUE(chain[4]->waitDone());
    EXPECT_TRUE(chain[5]->requestHeads(0).empty());
    int warnings = 0;
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.message == "JScriptParser: INS redirect limit reached") {
            EXPECT_EQ(record.level, 2);
            ++warnings;
        }
    }
    // The limit is logged exactly once, for the fifth file's redirect.
    EXPECT_EQ(warnings, 1);
}

// An INS file fetched over verified TLS that names an http script: its proxies count, the script
// is never fetched in clear.
TEST_F(JScriptParserTest, AnInsChainThatBeganOnHttpsNeverGoesToHttp) {
    // The test root is trusted so that the TLS download is verified and succeeds.
    linksec::testing::trustTestRootInSystemStore();
    (void)kelcrypto::openssl::LibraryMgr::getInstance();
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    Peer plain({peers::respondWith(okWith("return 'PROXY clear:80';"), {}, true)});
    // s_server -HTTP sends the named file, read from this test's working folder, as the response.
    const std::filesystem::path folder = "ins-chain-test-files";
    std::filesystem::create_directory(folder);
    // The file holds a whole HTTP response, because the server sends it as it is.
    std::ofstream(folder / "x.ins") << okWith(
        "[Proxy]\nhttp_proxy_server=insp:1\n[URL]\nAutoConfigJSURL=" + urlOf(plain) + "\n");
    qdtest::OpensslTlsServer server;
    ASSERT_TRUE(server.start(*qdtest::TestCertificateSet::instance().leaf,
                             {qdtest::TestCertificateSet::instance().intermediate.get()},
                             {"-tls1_2", "-HTTP"}))
        << server.process().output();
    // server.test resolves to loopback through the fixture's resolver.
    const Events events =
        run("https://server.test:" + std::to_string(server.port()) + "/" + folder.string() + "/x.ins");
    // Removed right after the run, before any check can stop the test.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(events, (Events{"started", "1 insp:1 0", "completed"}));
    // The http script named by the file is refused, so the plain peer receives no request.
    EXPECT_TRUE(plain.requestHeads(0).empty());
    int refusals = 0;
    for (const QDLogCapture::Record& record : log.records()) {
        refusals +=
            record.message.rfind("JScriptParser: INS redirect from https to http refused", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(refusals, 1);
}

TEST_F(JScriptParserTest, FailuresCompleteWithoutProxies) {
    Peer missing(
        {peers::respondWith("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nPROXY a:1", {}, true)});
    // The 404 body holds a PROXY entry that must not be reported, because a failed download is
    // never scanned.
    EXPECT_EQ(run(urlOf(missing)), (Events{"started", "completed"}));
}

TEST_F(JScriptParserTest, ATimeOutCompletesWithoutProxies) {
    Peer silent({peers::PeerScript{peers::PeerAction::awaitRequest(),
                                   peers::PeerAction::pause(std::chrono::milliseconds(5000))}});
    // The 200 ms task deadline ends the download long before the peer's 5000 ms pause, and the
    // task still completes exactly once.
    EXPECT_EQ(run(urlOf(silent), 200), (Events{"started", "completed"}));
}

TEST_F(JScriptParserTest, AnInvalidAddressCompletesAtOnceAndIsLoggedWithoutCredentials) {
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://h:99999/p.pac", "Invalid URL for proxy script: http://h:99999/p.pac"},
        {"http://user:secret@h:99999/p.pac", "Invalid URL for proxy script: http://(secure)@h:99999/p.pac"},
    };
    // Port 99999 is out of range, so prepareRequest refuses both addresses. The second case checks
    // that the log masks user and password as "(secure)".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QDLogCapture log;
        ASSERT_TRUE(log.attach());
        // A new listener for each case keeps the events of one case out of the next.
        listener_ = std::make_shared<testing::JRecordingScriptListener>();
        EXPECT_EQ(run(c.url), (Events{"started", "completed"}));
        ASSERT_GE(log.records().size(), 2u);
        // The second record is expected to be the invalid-address line.
        EXPECT_EQ(log.records()[1].message, c.logged);
        for (const QDLogCapture::Record& record : log.records()) {
            EXPECT_EQ(record.message.find("secret"), std::string::npos) << record.message;
        }
    }
}

TEST_F(JScriptParserTest, DisablePacParsingStopsTheScanButNotTheInsParse) {
    // The parameter is read when the creator makes each parser, so it must be set before run.
    ASSERT_EQ(config_->setParameter(IJInetParam::eDisablePacParsing, 1).getCode(), 2000u);
    Peer pac({peers::respondWith(okWith("return \"PROXY p1:8080\";"), {}, true)});
    EXPECT_EQ(run(urlOf(pac)), (Events{"started", "completed"}));
    listener_ = std::make_shared<testing::JRecordingScriptListener>();
    Peer ins({peers::respondWith(okWith("[Proxy]\nhttp_proxy_server=i:80\n"), {}, true)});
    // With PAC scanning off, the same kind of entry still counts when it comes from an INS file.
    EXPECT_EQ(run(urlOf(ins)), (Events{"started", "1 i:80 0", "completed"}));
}

}  // namespace
}  // namespace sockets::jinet
