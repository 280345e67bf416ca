// The PAC processor with the real helper: scripts from files and from a scripted HTTP peer, the
// answer's mapping, the failures that complete without proxies, and a cancel by the run's time-out.
#include "sockets/jinet/sniff/JPacProcessor.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/sniff/JPacProcessorCreator.h"
#include "sockets/jinet/sniff/JPacResult.h"
#include "sockets/jinet/sniff/testing/JRecordingScriptListener.h"
#include "sockets/jscheduler/JParallelDirector.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/TemporaryFiles.h"

namespace sockets::jinet {
namespace {

using Events = std::vector<std::string>;

// Director time given to run() unless a test passes its own; twenty seconds, so a normal run ends
// long before it, and only the time-out test, which passes 300, relies on the time running out.
constexpr uint32_t kTimeoutMs = 20000;  // only a broken run comes near it
// The target URL handed to every processor unless a case names another; the first fixture test's
// script checks both its host and its full text.
constexpr char kTarget[] = "https://www.example.com/login";

// Wraps a JavaScript expression as what FindProxyForURL returns, so answer is code, not text:
// "'DIRECT'" with its quotes yields the string DIRECT, while "null.x" throws when the script runs.
std::string scriptReturning(const std::string& answer) {
    return "function FindProxyForURL(url, host) { return " + answer + "; }";
}

// Each entry the parser returns becomes "kind host:port delta"; as these cases expect, PROXY and
// HTTP give kind 1 with delta 0, and the SOCKS words give kind 2 with delta -5.
TEST(JPacResultTest, AnswersMapToProxies) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> proxies;
    };
    // The two cases holding a NUL build their string with an explicit length, 34 and 33 bytes, so
    // the text after the NUL stays in the answer; built from the bare literal, the string would
    // end at the NUL.
    const std::vector<Case> cases = {
        {"every keyword; HTTPS, a proxy over TLS, is skipped",
         "PROXY a:1; HTTP b:2;HTTPS c:3 ; https c:4; SOCKS d:4; SOCKS4 e:5; SOCKS5 f:6; DIRECT",
         {"1 a:1 0", "1 b:2 0", "2 d:4 -5", "2 e:5 -5", "2 f:6 -5"}},
        {"keywords in any case", "proxy a:1; Socks b:2", {"1 a:1 0", "2 b:2 -5"}},
        {"DIRECT and unknown words name nothing", "DIRECT; FTP g:21; PROXY", {}},
        {"no host or a port outside 1-65535",
         "PROXY :80; PROXY h:0; PROXY i:65536; PROXY j:; PROXY k:8x0; PROXY l",
         {}},
        {"the highest port", "PROXY m:65535", {"1 m:65535 0"}},
        {"an IPv6 literal in brackets", "PROXY [fe80::1]:8080; PROXY [::1:80", {"1 fe80::1:8080 0"}},
        {"blanks around entries", "\n\tPROXY\t n:8 \r\n;;", {"1 n:8 0"}},
        {"empty", "", {}},
        {"a host with a control character",
         std::string("PROXY a\0b:1; PROXY c\x01:2; PROXY d:3", 34),
         {"1 d:3 0"}},
        {"user information before a host names no proxy",
         "PROXY u@a:1; PROXY u:pw@b:2; SOCKS @c:3; PROXY [u@fe80::1]:4; PROXY d:5",
         {"1 d:5 0"}},
        {"a keyword followed by a NUL is another word",
         std::string("PROXY\0x a:1; SOCKS\0 b:2; HTTP c:3", 33),
         {"1 c:3 0"}},
    };
    // SCOPED_TRACE tags any failure below with the case's name, since all cases share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> proxies;
        for (const JPacResultEntry& entry : JPacResult::parse(c.answer)) {
            proxies.push_back(std::to_string(entry.proxy.kind) + " " + entry.proxy.host.c_str() + ":" +
                              std::to_string(entry.proxy.port) + " " + std::to_string(entry.delta));
        }
        EXPECT_EQ(proxies, c.proxies);
    }
}

// Each entry skipped is logged once, without what comes before its "@": an HTTPS entry by its host, an
// entry skipped for its user information by its word alone.
TEST(JPacResultTest, UserInformationReachesNoLogLine) {
    // The two lines expected for entries dropped for user information: only the entry's keyword
    // appears, never its target.
    const std::string proxySkipped = "JPacResult: PROXY proxy skipped: it holds user information (\"@\")";
    const std::string socksSkipped = "JPacResult: SOCKS proxy skipped: it holds user information (\"@\")";
    const struct {
        const char* answer;
        std::vector<std::string> lines;
    } cases[] = {
        {"HTTPS u:secret@c:3", {"JPacResult: HTTPS proxy c:3 skipped: no TLS to a proxy"}},
        {"HTTPS u:secret@:3", {"JPacResult: HTTPS proxy :3 skipped: no TLS to a proxy"}},
        {"https u:secret@c:3 ; DIRECT", {"JPacResult: HTTPS proxy c:3 skipped: no TLS to a proxy"}},
        {"PROXY u:secret@b:2; SOCKS u:secret@d:4", {proxySkipped, socksSkipped}},
        {"proxy u@b:2; PROXY [u:secret@fe80::1]:4; DIRECT", {proxySkipped, proxySkipped}},
        {"SOCKS5 @d:4; HTTP u:secret@b:2; PROXY b:2",
         {"JPacResult: SOCKS5 proxy skipped: it holds user information (\"@\")",
          "JPacResult: HTTP proxy skipped: it holds user information (\"@\")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new capture for each case, so messages() holds only the lines of this one parse; an
        // accepted entry such as "PROXY b:2", or a DIRECT, adds none.
        QDLogCapture log;
        ASSERT_TRUE(log.attach());
        JPacResult::parse(c.answer);
        EXPECT_EQ(log.messages(), c.lines);
        for (const QDLogCapture::Record& record : log.records()) {
            // Beyond the exact lines, no record may hold the password or the user part; for "HTTPS
            // u:secret@:3" the line shows only ":3", the text after the last "@".
            EXPECT_EQ(record.message.find("secret"), std::string::npos) << record.message;
            EXPECT_EQ(record.message.find("u:"), std::string::npos) << record.message;
        }
    }
}

class JPacProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        ASSERT_TRUE(qdtest::makeTemporaryFolder("pacproc", folder_));
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override {
        // The capture is detached before the folder goes; ERR_clear_error empties this thread's
        // OpenSSL error queue, so an error left by one test is not seen by the next.
        log_.detach();
        qdtest::removeTemporaryFolder(folder_);
        ERR_clear_error();
    }

    std::string fileWith(const std::string& script) {
        const std::string path = folder_ + "/proxy.pac";
        EXPECT_TRUE(qdtest::writeTextFile(path, script));
        return "file://" + path;
    }

    // Runs one processor for url as the only task of a director until it completes or the
    // director's time runs out; what its listener heard.
    const Events& run(const std::string& url, const std::string& target = kTarget,
                      uint32_t timeoutMs = kTimeoutMs) {
        // A creator per run, so a helperPath_ changed by a case between runs reaches the next
        // processor.
        JPacProcessorCreator creator(config_.get());
        creator.setHelperPath(helperPath_);
        std::shared_ptr<JScriptProcessorBase> processor = creator.createProcessor();
        EXPECT_NE(processor, nullptr);
        processor->setScriptUrl(QDString(url.c_str()));
        processor->setTargetUrl(QDString(target.c_str()));
        processor->setListener(listener_);
        jscheduler::JParallelDirectorPtr director;
        EXPECT_EQ(jscheduler::JParallelDirector::create(director).getCode(), 2000u);
        director->addTask(processor);
        // From here on only the director holds the processor: it is gone once the task ended.
        const std::weak_ptr<JScriptProcessorBase> watched = processor;
        processor.reset();
        director->start(&scheduler_, timeoutMs);
        // Bounded at 5000 passes, so a run that never ends fails the expectation below instead of
        // hanging the test.
        for (int pass = 0; pass < 5000 && !watched.expired(); ++pass) {
            scheduler_.runOnce(10);
        }
        EXPECT_TRUE(watched.expired());
        // A reference into the current listener_, so a case that swaps listener_ before calling
        // gets only its own events.
        return listener_->events;
    }

    bool logged(const std::string& text) const {
        for (const QDLogCapture::Record& record : log_.records()) {
            if (record.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    jscheduler::JScriptedResolver resolver_;
    jscheduler::JScheduler scheduler_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    std::string folder_;
    // The real helper by default; the no-helper case points it at a file that does not exist.
    std::string helperPath_ = qdtest::pacHelperPath();
    QDLogCapture log_;
    std::shared_ptr<testing::JRecordingScriptListener> listener_ =
        std::make_shared<testing::JRecordingScriptListener>();
};

TEST_F(JPacProcessorTest, AScriptFromAFileIsRunForTheTarget) {
    // The script answers with the proxy list only when both host and url reach it as expected, and
    // otherwise with "PROXY wrong:1"; so "2 s5:1080 -5" proves the target was passed, the HTTPS
    // entry was dropped with its log line, and DIRECT named nothing.
    const std::string script = scriptReturning(
        "host == 'www.example.com' && url == 'https://www.example.com/login' ? "
        "'HTTPS secure:443; SOCKS5 s5:1080; DIRECT' : 'PROXY wrong:1'");
    EXPECT_EQ(run(fileWith(script)), (Events{"started", "2 s5:1080 -5", "completed"}));
    EXPECT_TRUE(logged("JPacResult: HTTPS proxy secure:443 skipped: no TLS to a proxy"));
}

TEST_F(JPacProcessorTest, AScriptFromAnHttpPeerIsRun) {
    const std::string script = scriptReturning("'PROXY p1:8080; DIRECT'");
    // One scripted response, with a Content-Length of exactly the script's size; the script URL is
    // built from the peer's own host and port.
    peers::ScriptedHttpPeer peer({peers::respondWith(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(script.size()) + "\r\n\r\n" + script, {},
        true)});
    EXPECT_EQ(run("http://" + peer.host() + ":" + std::to_string(peer.port()) + "/proxy.pac"),
              (Events{"started", "1 p1:8080 0", "completed"}));
}

TEST_F(JPacProcessorTest, OutcomesWithoutProxies) {
    struct Case {
        const char* name;
        std::string script;
        const char* logLine;
    };
    // Each outcome still reports "started" then "completed" with no proxy between; the oversized
    // script is kMaxScriptBytes plus one space, one byte past the limit, and DIRECT alone needs no
    // log line.
    const std::vector<Case> cases = {
        {"DIRECT only", scriptReturning("'DIRECT'"), nullptr},
        {"an empty answer", scriptReturning("''"), "PAC execution completed without result"},
        {"a throwing script", scriptReturning("null.x"), "PAC execution reported failure"},
        {"a script too large to read", std::string(JPacProcessor::kMaxScriptBytes + 1, ' '),
         "PAC execution reported failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and listener are reset per case, so the events and log lines seen belong to that
        // case alone.
        log_.clear();
        listener_ = std::make_shared<testing::JRecordingScriptListener>();
        EXPECT_EQ(run(fileWith(c.script)), (Events{"started", "completed"}));
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logged(c.logLine));
        }
    }
}

TEST_F(JPacProcessorTest, BadAddressesAndAMissingHelperCompleteAtOnce) {
    struct Case {
        const char* name;
        std::string url;
        std::string target;
        const char* text;
    };
    // Port 99999 and port 0 lie outside 1 to 65535; an empty url marks the no-helper case, which
    // uses a valid script file instead.
    const std::vector<Case> cases = {
        {"an invalid script URL", "http://h:99999/p.pac", kTarget, "Invalid PAC URL"},
        {"an invalid target URL", "http://127.0.0.1:1/p.pac", "http://h:0/", "Can't convert target URL"},
        {"a scheme that is not fetched", "ftp://127.0.0.1/p.pac", kTarget, "Can't convert PAC URL"},
        {"a relative file URL", "file://p.pac", kTarget, "Can't convert PAC URL"},
        {"no helper", "", kTarget, "Error initializing PAC execution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        listener_ = std::make_shared<testing::JRecordingScriptListener>();
        // Only the no-helper case points helperPath_ at a missing file; every other case restores
        // the real helper, since the field outlives the loop.
        helperPath_ = c.url.empty() ? folder_ + "/no-such-helper" : qdtest::pacHelperPath();
        const std::string url = c.url.empty() ? fileWith(scriptReturning("'PROXY a:1'")) : c.url;
        EXPECT_EQ(run(url, c.target), (Events{"started", "completed"}));
        EXPECT_TRUE(logged(c.text));
    }
}

TEST_F(JPacProcessorTest, AFileThatIsNotRegularIsNotRead) {
    // /dev/zero is not a regular file and never reaches an end of data; the run must still
    // complete, with a failure logged.
    EXPECT_EQ(run("file:///dev/zero"), (Events{"started", "completed"}));
    EXPECT_TRUE(logged("PAC execution reported failure"));
}

TEST_F(JPacProcessorTest, TheRunsTimeOutCancelsTheHelperWithoutDelivery) {
    // The script loops forever, so only the 300 ms director time ends the run.
    const Events& events = run(fileWith("function FindProxyForURL(u, h) { while (true) {} }"), kTarget, 300);
    // The director dropped the processor, which killed and reaped its helper; nothing was delivered.
    EXPECT_EQ(events, (Events{"started"}));
    // Twenty more scheduler passes after the processor is gone give any late delivery a chance to
    // show; the listener must still hold only "started".
    for (int pass = 0; pass < 20; ++pass) {
        scheduler_.runOnce(10);
    }
    EXPECT_EQ(listener_->events, (Events{"started"}));
}

}  // namespace
}  // namespace sockets::jinet
