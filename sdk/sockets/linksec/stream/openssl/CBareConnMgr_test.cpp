/*
 * Checks the client TLS context manager: the OpenSSL settings its factory puts on the SSL_CTX, the
 * inputs the factory refuses along with their result codes and first log lines, the one-shot life
 * of initialize and cleanup, the server name each host puts in the client hello, and the trace
 * lines of its construction and destruction. The fixture attaches a log capture for each test and
 * clears OpenSSL's error queue afterwards, so one test's leftover errors cannot reach the next.
 * Handshakes run against MemoryTlsServer, an in-memory peer that is fed the client hello and asked
 * to accept it, so the offered groups and the server name can be read from its side.
 */
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/linksec/testing/CBareConnMgrTestPeer.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::clientManager;
using linksec::testing::firstLine;
using linksec::testing::handshakeStep;
using linksec::testing::MemoryTlsServer;
using linksec::testing::pemBundle;

// One shared certificate set serves every test: the root, the intermediate, the leaf and the
// expired leaf all come from the same instance.
const qdtest::TestCertificateSet& mgrCerts() {
    return qdtest::TestCertificateSet::instance();
}

// A PEM bundle holding only the test root, the trust anchor that every manager here which must
// succeed is given.
QDMemBlock rootBundle() {
    return pemBundle({mgrCerts().root.get()});
}

// rfind from position 0 only tries a match that starts at index 0, so this is a prefix test that
// never scans the whole text; an empty prefix always matches.
bool mgrStartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class CBareConnMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the capture starts, so that its start-up lines are not captured.
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        // A fatal assertion in SetUp skips the test body, so no expectation about log contents
        // runs against a capture that never attached.
        ASSERT_TRUE(log.attach());
    }
    void TearDown() override {
        log.detach();
        // Refused handshakes and factory failures can leave entries on OpenSSL's per-thread error
        // queue; clearing it keeps them out of the next test's error text.
        ERR_clear_error();
    }

    // Collects what is logged between attach and detach; tests read it through messages, records
    // and countMessages.
    QDLogCapture log;
};

// A client manager must get a TLS 1.2-only version range, peer verification, the listed options
// and mode, a 3600-second session time-out, the pinned cipher order, a single offered group and
// exactly one stored certificate.
TEST_F(CBareConnMgrTest, SetsUpATls12ClientThatVerifiesItsPeer) {
    const std::shared_ptr<IBareConnMgr> manager = clientManager(rootBundle());
    ASSERT_NE(manager, nullptr);
    // Mode 2 is the client mode; the factory refusal cases label 1 as server mode and 0 as no
    // mode.
    EXPECT_EQ(manager->getMode(), 2u);
    SSL_CTX* context = CBareConnMgrTestPeer::context(manager);

    EXPECT_EQ(SSL_CTX_get_min_proto_version(context), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_max_proto_version(context), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_verify_mode(context), SSL_VERIFY_PEER);
    const uint64_t options = SSL_CTX_get_options(context);
    // Each option bit is tested on its own, so a failure names the one that is missing.
    EXPECT_NE(options & SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS, 0u);
    EXPECT_NE(options & SSL_OP_NO_RENEGOTIATION, 0u);
    EXPECT_NE(SSL_CTX_get_mode(context) & SSL_MODE_ENABLE_PARTIAL_WRITE, 0u);
    // The 3600-second time-out comes with a session id context; SessionIdContextIsOptional shows
    // that a manager made without one keeps a different value.
    EXPECT_EQ(SSL_CTX_get_timeout(context), 3600);

    // The pinned list ends with a colon so that it compares equal to the colon-joined names built
    // below.
    EXPECT_STREQ(CBareConnMgr::kCipherList,
                 "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-SHA384:"
                 "ECDHE-RSA-AES128-SHA256:ECDHE-RSA-AES256-SHA:ECDHE-RSA-AES128-SHA:AES256-GCM-SHA384:"
                 "AES128-GCM-SHA256:AES256-SHA256:AES128-SHA256:AES256-SHA:AES128-SHA:");
    // A fresh SSL object from the context shows which suites a connection would really offer once
    // the version range has filtered the list.
    linksec::testing::SslPtr ssl(SSL_new(context));
    ASSERT_NE(ssl, nullptr);
    // The suites a connection offers, in its order: the version range leaves the TLS 1.2 ones.
    std::string offered;
    // The get1 call returns a new stack that the caller owns, hence the free after the loop; a
    // colon follows every name, matching the trailing colon of kCipherList.
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(ssl.get());
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        offered += std::string(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i))) + ":";
    }
    sk_SSL_CIPHER_free(ciphers);
    EXPECT_EQ(offered, CBareConnMgr::kCipherList);

    // The groups the client hello offers, as the server reads them.
    const std::shared_ptr<IConnection> connection = linksec::testing::connectionFor(*manager, "server.test");
    ASSERT_NE(connection, nullptr);
    MemoryTlsServer server(*mgrCerts().leaf, {mgrCerts().intermediate.get()});
    ASSERT_TRUE(server.isReady());
    QDMemBlock hello;
    // With no input, the first step only writes the client hello and answers 2013, the code that
    // every first step gives in these tests while the server's reply is still pending.
    ASSERT_EQ(handshakeStep(*connection, QDMemBlock(), hello).getCode(), 2013u);
    server.receive(hello);
    (void)server.accept();
    // Called with a null array, SSL_get1_groups returns the count, which sizes the vector; the
    // second call fills it in.
    std::vector<int> groups(static_cast<size_t>(SSL_get1_groups(server.ssl(), nullptr)));
    (void)SSL_get1_groups(server.ssl(), groups.data());
    // The hello must offer the P-256 curve and nothing else.
    EXPECT_EQ(groups, std::vector<int>{NID_X9_62_prime256v1});

    // One stored certificate means that only the bundle's root went into the context's store.
    EXPECT_EQ(linksec::testing::storedCertificates(context).size(), 1u);
}

// Every case must fail with its own code, must begin its first text line with the source file that
// refused it, and must leave the out pointer null.
TEST_F(CBareConnMgrTest, FactoryRefusals) {
    struct Case {
        const char* what;
        int32_t mode;
        QDMemBlock sessionIdContext;
        QDMemBlock roots;
        QDResultCode expected;
        const char* firstLine;
    };
    // The 33-byte context is one byte over OpenSSL's 32-byte maximum for a session id context; the
    // expired leaf is the only certificate in its bundle, so no usable root remains.
    const std::vector<Case> cases = {
        {"server mode", 1, QDMemBlock(), rootBundle(), 2005, "Error returned at , cbareconnmgr.cpp:"},
        {"no mode", 0, QDMemBlock(), rootBundle(), 2005, "Error returned at , cbareconnmgr.cpp:"},
        {"no trusted root", 2, QDMemBlock(), QDMemBlock(), 2008, "## SLS  , clibraryutils.cpp:"},
        {"only an expired root", 2, QDMemBlock(), pemBundle({mgrCerts().expiredLeaf.get()}), 2008,
         "## SLS  , clibraryutils.cpp:"},
        {"session id context of 33 bytes", 2, linksec::testing::blockOf(std::string(33, 'x')), rootBundle(),
         2005, "## SLS  , cbareconnmgr.cpp:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<IBareConnMgr> manager;
        // The fourth argument turns on test mode (see TestModeOnlyWarnsOnceDuringSetUp) and the
        // fifth, true here, makes the factory use the session id context; only with it does the
        // 33-byte case fail.
        QDResult made = CBareConnMgr::create(c.mode, c.sessionIdContext, c.roots, false, true, manager);
        EXPECT_EQ(made.getCode(), c.expected);
        // The expected prefix stops at the colon after the file name, so whatever follows on that
        // line is not compared.
        EXPECT_TRUE(mgrStartsWith(firstLine(made), c.firstLine)) << made.getText();
        EXPECT_EQ(manager, nullptr);
    }
}

// The same 33-byte context that the refusal case rejects is accepted when the fifth argument is
// false, so in that mode it is not checked at all.
TEST_F(CBareConnMgrTest, SessionIdContextIsOptional) {
    std::shared_ptr<IBareConnMgr> manager;
    const QDMemBlock longContext = linksec::testing::blockOf(std::string(33, 'x'));
    QDResult made = CBareConnMgr::create(2, longContext, rootBundle(), false, false, manager);
    ASSERT_EQ(made.getCode(), 2000u) << made.getText();
    // Without a session id context the context keeps OpenSSL's session time-out.
    EXPECT_NE(SSL_CTX_get_timeout(CBareConnMgrTestPeer::context(manager)), 3600);
}

// For its scope, ScopedStoppedManager keeps the OpenSSL library manager stopped; the factory must
// answer 2021 and hand out no manager.
TEST_F(CBareConnMgrTest, NothingIsSetUpWhileOpensslIsStopped) {
    kelcrypto::openssl::LibraryMgrTestPeer::ScopedStoppedManager stopped;
    std::shared_ptr<IBareConnMgr> manager;
    QDResult made = CBareConnMgr::create(2, QDMemBlock(), rootBundle(), false, true, manager);
    EXPECT_EQ(made.getCode(), 2021u);
    EXPECT_EQ(manager, nullptr);
}

// A second initialize on a manager that is already set up must answer 2021, keep the very same
// SSL_CTX pointer, and leave the manager able to make connections.
TEST_F(CBareConnMgrTest, ASecondSetUpIsRefusedAndChangesNothing) {
    const std::shared_ptr<IBareConnMgr> manager = clientManager(rootBundle());
    ASSERT_NE(manager, nullptr);
    SSL_CTX* context = CBareConnMgrTestPeer::context(manager);
    QDResult again = CBareConnMgrTestPeer::initialize(manager, rootBundle());
    EXPECT_EQ(again.getCode(), 2021u);
    EXPECT_TRUE(mgrStartsWith(again.getText(), "Error returned at , cbareconnmgr.cpp:")) << again.getText();
    EXPECT_EQ(CBareConnMgrTestPeer::context(manager), context);
    EXPECT_NE(linksec::testing::connectionFor(*manager, "server.test"), nullptr);
}

// A manager that was never initialized has mode 0 and refuses connections. A first initialize that
// fails (an empty bundle gives 2008) leaves no context behind, and every later initialize, even
// with a good bundle, is refused, so a failed set-up is final.
TEST_F(CBareConnMgrTest, AFailedSetUpCleansTheManagerUpForGood) {
    const std::shared_ptr<IBareConnMgr> manager = CBareConnMgrTestPeer::makeUnset();
    std::shared_ptr<IConnection> connection;
    EXPECT_EQ(manager->getMode(), 0u);
    EXPECT_EQ(manager->createConnection(QDMemBlock(), QDString("server.test"), connection).getCode(), 2021u);

    EXPECT_EQ(CBareConnMgrTestPeer::initialize(manager, QDMemBlock()).getCode(), 2008u);
    EXPECT_EQ(CBareConnMgrTestPeer::context(manager), nullptr);
    EXPECT_EQ(CBareConnMgrTestPeer::initialize(manager, rootBundle()).getCode(), 2021u);
    QDResult refused = manager->createConnection(QDMemBlock(), QDString("server.test"), connection);
    EXPECT_EQ(refused.getCode(), 2021u);
    EXPECT_TRUE(mgrStartsWith(refused.getText(), "Error returned at , cbareconnmgr.cpp:"))
        << refused.getText();
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(manager->getMode(), 0u);
}

// After cleanup, new connections are refused with 2021; the connection made earlier is still held
// in before, so its lifetime spans the cleanup.
TEST_F(CBareConnMgrTest, ACleanedUpManagerMakesNoConnections) {
    const std::shared_ptr<IBareConnMgr> manager = clientManager(rootBundle());
    ASSERT_NE(manager, nullptr);
    const std::shared_ptr<IConnection> before = linksec::testing::connectionFor(*manager, "server.test");
    EXPECT_EQ(CBareConnMgrTestPeer::cleanup(manager).getCode(), 2000u);
    std::shared_ptr<IConnection> connection;
    EXPECT_EQ(manager->createConnection(QDMemBlock(), QDString("server.test"), connection).getCode(), 2021u);
    EXPECT_EQ(connection, nullptr);
}

// The host decides the server name the server reads: a DNS name is announced as it is, while an
// empty host and an IPv4 literal announce none.
TEST_F(CBareConnMgrTest, TheHostNameChoosesTheNameRuleAndTheServerName) {
    const std::shared_ptr<IBareConnMgr> manager = clientManager(rootBundle());
    ASSERT_NE(manager, nullptr);
    struct Case {
        const char* host;
        const char* announced;
    };
    for (const Case& c : {Case{"server.test", "server.test"}, Case{"", ""}, Case{"127.0.0.1", ""}}) {
        SCOPED_TRACE(c.host);
        const std::shared_ptr<IConnection> connection = linksec::testing::connectionFor(*manager, c.host);
        ASSERT_NE(connection, nullptr);
        // Every connection of this client manager has role 2; the server-side connection bound by
        // hand in the CBareConn tests has role 1.
        EXPECT_EQ(connection->getRole(), 2u);
        MemoryTlsServer server(*mgrCerts().leaf, {mgrCerts().intermediate.get()});
        ASSERT_TRUE(server.isReady());
        QDMemBlock hello;
        EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), hello).getCode(), 2013u);
        server.receive(hello);
        (void)server.accept();
        // serverName is the SNI value the server parsed from the hello, and it is empty when none
        // was sent.
        EXPECT_EQ(server.serverName(), c.announced);
    }
}

// In test mode, create must log the warning exactly once, at level 2; making a connection and
// handshaking with it later adds no second copy, and host names are still announced.
TEST_F(CBareConnMgrTest, TestModeOnlyWarnsOnceDuringSetUp) {
    std::shared_ptr<IBareConnMgr> manager;
    ASSERT_EQ(CBareConnMgr::create(2, QDMemBlock(), rootBundle(), true, true, manager).getCode(), 2000u);
    const std::string warning = "## SLS  LinkSec TEST MODE: Certificate common name checking turned off...";
    EXPECT_EQ(linksec::testing::countMessages(log, warning), 1u);
    std::vector<QDLogCapture::Record> records = log.records();
    for (const QDLogCapture::Record& record : records) {
        if (record.message == warning) {
            // Every record that carries the warning must have level 2, whatever the count check
            // finds.
            EXPECT_EQ(record.level, 2);
        }
    }
    // Its connections keep the name rules of a live manager.
    const std::shared_ptr<IConnection> connection = linksec::testing::connectionFor(*manager, "server.test");
    ASSERT_NE(connection, nullptr);
    MemoryTlsServer server(*mgrCerts().leaf, {mgrCerts().intermediate.get()});
    QDMemBlock hello;
    EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), hello).getCode(), 2013u);
    server.receive(hello);
    (void)server.accept();
    EXPECT_EQ(server.serverName(), "server.test");
    EXPECT_EQ(linksec::testing::countMessages(log, warning), 1u);
}

// The manager lives only inside the block, so its destructor has run before the log is read; the
// traces must show the constructor, then the destructor wrapping _cleanup, in exactly that order.
TEST_F(CBareConnMgrTest, TracesItsLife) {
    {
        const std::shared_ptr<IBareConnMgr> manager = clientManager(rootBundle());
        ASSERT_NE(manager, nullptr);
    }
    std::vector<std::string> traces;
    for (const std::string& message : log.messages()) {
        // Only messages that name the class are kept, which drops the lines logged by other
        // classes.
        if (message.find("CBareConnMgr") != std::string::npos) {
            traces.push_back(message);
        }
    }
    EXPECT_EQ(traces, (std::vector<std::string>{
                          ">>> linksec::stream::openssl::CBareConnMgr::CBareConnMgr()",
                          "<<< linksec::stream::openssl::CBareConnMgr::CBareConnMgr()",
                          ">>> virtual linksec::stream::openssl::CBareConnMgr::~CBareConnMgr()",
                          ">>> QDResult linksec::stream::openssl::CBareConnMgr::_cleanup()",
                          "<<< QDResult linksec::stream::openssl::CBareConnMgr::_cleanup()",
                          "<<< virtual linksec::stream::openssl::CBareConnMgr::~CBareConnMgr()",
                      }));
}

// A plain TEST without the fixture, since nothing here reads the log: the reported version must
// equal OpenSSL's own version text and belong to the 3.x line.
TEST(CBareConnMgrLibrary, NamesTheOpensslVersion) {
    QDString version;
    ASSERT_EQ(CBareConnMgr::getLibraryVersion(version).getCode(), 2000u);
    EXPECT_STREQ(version.c_str(), OpenSSL_version(OPENSSL_VERSION));
    EXPECT_TRUE(mgrStartsWith(version.c_str(), "OpenSSL 3.")) << version.c_str();
}

}  // namespace
}  // namespace linksec::stream::openssl
