// The certificate matrix: leaves of every shape that matters, under chains that only the embedded
// roots trust, that only the operating system trusts, or that nobody trusts, each handshake run in
// memory against an OpenSSL server object and over a loopback socket against `openssl s_server`.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/stream/certs/CTrustedCerts.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "sockets/linksec/testing/TlsSocketDriver.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificateShapes.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using Certificate = std::shared_ptr<const qdtest::TestCertificate>;
using linksec::testing::countMessages;
using linksec::testing::firstLine;
using linksec::testing::statisticsLines;

enum class Transport { eMemory, eLoopback };

// Who vouches for a set of leaves: the roots the manager embeds, the CA that issues the leaves and
// the chain a server sends after them.
struct Authority {
    QDMemBlock embeddedRoots;
    const qdtest::TestCertificate* issuer;
    std::vector<const qdtest::TestCertificate*> chain;
    qdtest::TestLeafShapes leaves;
    std::string acceptedStatistics;  // the statistics line of a chain this authority gets accepted
};

QDMemBlock liveRoots() {
    QDMemBlock roots;
    EXPECT_EQ(certs::CTrustedCerts::loadLive(roots).getCode(), 2000u);
    return roots;
}

const qdtest::TestCertificateSet& standard() {
    return qdtest::TestCertificateSet::instance();
}

// A root of its own in the manager's embedded roots, unknown to the system.
const Authority& embeddedOnly() {
    static const qdtest::TestHierarchy hierarchy = qdtest::TestHierarchy::make("Embedded Test");
    static const Authority authority{
        linksec::testing::pemBundle({hierarchy.root.get()}),
        hierarchy.intermediate.get(),
        {hierarchy.intermediate.get()},
        qdtest::TestLeafShapes::issue(*hierarchy.intermediate, standard().leafKey),
        "EmbCert-OSCert 1 0"};
    return authority;
}

// The standard test root, the system's anchor (trustTestRootInSystemStore); the manager embeds the
// live public roots only.
const Authority& osOnly() {
    static const Authority authority{
        liveRoots(),
        standard().intermediate.get(),
        {standard().intermediate.get()},
        qdtest::TestLeafShapes::issue(*standard().intermediate, standard().leafKey),
        "EmbCert-OSCert 0 1"};
    return authority;
}

// A root that neither the manager nor the system trusts.
const Authority& nobody() {
    static const Authority authority{
        liveRoots(),
        standard().unknownRoot.get(),
        {},
        qdtest::TestLeafShapes::issue(*standard().unknownRoot, standard().leafKey),
        ""};
    return authority;
}

enum class Outcome { eAccepted, eNameRefused, eChainRefused };

struct MatrixCase {
    const char* what;
    Certificate leaf;
    std::vector<const qdtest::TestCertificate*> chain;
    const char* host;
    Outcome outcome;         // when the authority's chain is trusted
    const char* commonName;  // named in a refusal of the name
};

std::vector<MatrixCase> casesOf(const Authority& authority) {
    const qdtest::TestLeafShapes& leaf = authority.leaves;
    const std::vector<const qdtest::TestCertificate*>& chain = authority.chain;
    return {
        {"valid chain", leaf.valid, chain, "server.test", Outcome::eAccepted, ""},
        {"wrong host", leaf.valid, chain, "other.test", Outcome::eNameRefused, "server.test"},
        {"*.b.c for a.b.c", leaf.wildcard, chain, "a.b.c", Outcome::eAccepted, ""},
        {"*.b.c for x.a.b.c", leaf.wildcard, chain, "x.a.b.c", Outcome::eNameRefused, "*.b.c"},
        {"* alone", leaf.starAlone, chain, "a.b.c", Outcome::eNameRefused, "*"},
        {"partial wildcard", leaf.partialWildcard, chain, "xa.b.c", Outcome::eNameRefused, "x*.b.c"},
        {"alternative name only", leaf.altNameOnly, chain, "server.test", Outcome::eAccepted, ""},
        {"common name only", leaf.commonNameOnly, chain, "server.test", Outcome::eAccepted, ""},
        {"IP address entry", leaf.address, chain, "127.0.0.1", Outcome::eAccepted, ""},
        {"address as a name", leaf.addressAsName, chain, "127.0.0.1", Outcome::eNameRefused, "127.0.0.1"},
        {"expired", leaf.expired, chain, "server.test", Outcome::eChainRefused, ""},
        {"not yet valid", leaf.notYetValid, chain, "server.test", Outcome::eChainRefused, ""},
        // Whichever store vouches for the root, both paths judge at the TLS context's security level.
        {"SHA-1 signature", leaf.sha1Signed, chain, "server.test", Outcome::eChainRefused, ""},
        {"RSA-1024 key", leaf.weakKey, chain, "server.test", Outcome::eChainRefused, ""},
        {"self-signed", standard().selfSignedLeaf, {}, "server.test", Outcome::eChainRefused, ""},
        {"unknown root",
         standard().unknownRootLeaf,
         {standard().unknownRoot.get()},
         "server.test",
         Outcome::eChainRefused,
         ""},
    };
}

class CBareConnCertificateMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_TRUE(log.attach());
    }
    void TearDown() override {
        log.detach();
        ERR_clear_error();
    }

    // Every case of the authority, over the transport; every case refused when nobody trusts it.
    void runMatrix(const Authority& authority, Transport transport, bool trusted) {
        const std::shared_ptr<IBareConnMgr> manager =
            linksec::testing::clientManager(authority.embeddedRoots);
        ASSERT_NE(manager, nullptr);
        for (const MatrixCase& c : casesOf(authority)) {
            SCOPED_TRACE(c.what);
            const std::shared_ptr<IConnection> connection = linksec::testing::connectionFor(*manager, c.host);
            ASSERT_NE(connection, nullptr);
            log.clear();
            QDResult done = handshake(*connection, *c.leaf, c.chain, transport);
            expectOutcome(*connection, done, trusted ? c.outcome : Outcome::eChainRefused, authority, c);
        }
    }

    QDResult handshake(IConnection& connection, const qdtest::TestCertificate& leaf,
                       const std::vector<const qdtest::TestCertificate*>& chain, Transport transport) {
        if (transport == Transport::eMemory) {
            linksec::testing::MemoryTlsServer server(leaf, chain);
            EXPECT_TRUE(server.isReady());
            return linksec::testing::handshakeInMemory(connection, server);
        }
        qdtest::OpensslTlsServer server;
        // The server serves weak chains too: judging them is the client's part.
        EXPECT_TRUE(server.start(leaf, chain, {"-tls1_2", "-naccept", "1", "-cipher", "DEFAULT:@SECLEVEL=0"}))
            << server.process().output();
        linksec::testing::TlsSocketDriver driver;
        EXPECT_TRUE(driver.connect(server.port()));
        return driver.handshake(connection);
    }

    void expectOutcome(IConnection& connection, const QDResult& done, Outcome outcome,
                       const Authority& authority, const MatrixCase& c) {
        const size_t peerCertificateLogs =
            countMessages(log, "-------------------- Begin Peer Certificate ----------------------");
        bool verified = false;
        switch (outcome) {
            case Outcome::eAccepted:
                EXPECT_EQ(done.getCode(), 2000u) << done.getText();
                EXPECT_EQ(connection.isPeerNameVerified(verified).getCode(), 2000u);
                EXPECT_TRUE(verified);
                EXPECT_EQ(statisticsLines(log), std::vector<std::string>{authority.acceptedStatistics});
                EXPECT_EQ(peerCertificateLogs, 0u);
                break;
            case Outcome::eNameRefused:
                EXPECT_EQ(done.getCode(), 9000u);
                EXPECT_EQ(firstLine(done),
                          std::string("Invalid certificate common name <") + c.commonName + ">.");
                EXPECT_EQ(statisticsLines(log), std::vector<std::string>{authority.acceptedStatistics});
                EXPECT_EQ(peerCertificateLogs, 0u);
                break;
            case Outcome::eChainRefused:
                EXPECT_EQ(done.getCode(), 9000u) << done.getText();
                EXPECT_NE(std::string(done.getText()).find("certificate verify failed"), std::string::npos)
                    << done.getText();
                EXPECT_EQ(statisticsLines(log), std::vector<std::string>{"EmbCert-OSCert 0 0"});
                EXPECT_EQ(peerCertificateLogs, 1u);
                break;
        }
        if (outcome != Outcome::eAccepted) {
            // Failed for good.
            EXPECT_EQ(connection.isPeerNameVerified(verified).getCode(), 2021u);
        }
    }

    QDLogCapture log;
};

// Each context remembers what its own embedded roots accepted: a chain one context accepted again
// and again stays refused by a context that does not embed its root.
TEST_F(CBareConnCertificateMatrix, AContextsAcceptanceIsItsOwn) {
    const Authority& authority = embeddedOnly();
    const MatrixCase accepted = casesOf(authority).front();
    const std::shared_ptr<IBareConnMgr> embedding = linksec::testing::clientManager(authority.embeddedRoots);
    const std::shared_ptr<IBareConnMgr> other = linksec::testing::clientManager(liveRoots());
    ASSERT_NE(embedding, nullptr);
    ASSERT_NE(other, nullptr);
    for (const auto& [manager, outcome] :
         {std::pair{embedding, Outcome::eAccepted}, std::pair{embedding, Outcome::eAccepted},
          std::pair{other, Outcome::eChainRefused}, std::pair{embedding, Outcome::eAccepted}}) {
        const std::shared_ptr<IConnection> connection =
            linksec::testing::connectionFor(*manager, accepted.host);
        ASSERT_NE(connection, nullptr);
        log.clear();
        QDResult done = handshake(*connection, *accepted.leaf, accepted.chain, Transport::eMemory);
        expectOutcome(*connection, done, outcome, authority, accepted);
    }
}

TEST_F(CBareConnCertificateMatrix, InMemoryTrustedByTheEmbeddedRootsOnly) {
    runMatrix(embeddedOnly(), Transport::eMemory, true);
}

TEST_F(CBareConnCertificateMatrix, InMemoryTrustedByTheSystemOnly) {
    runMatrix(osOnly(), Transport::eMemory, true);
}

TEST_F(CBareConnCertificateMatrix, InMemoryTrustedByNobody) {
    runMatrix(nobody(), Transport::eMemory, false);
}

TEST_F(CBareConnCertificateMatrix, OverLoopbackTrustedByTheEmbeddedRootsOnly) {
    runMatrix(embeddedOnly(), Transport::eLoopback, true);
}

TEST_F(CBareConnCertificateMatrix, OverLoopbackTrustedByTheSystemOnly) {
    runMatrix(osOnly(), Transport::eLoopback, true);
}

TEST_F(CBareConnCertificateMatrix, OverLoopbackTrustedByNobody) {
    runMatrix(nobody(), Transport::eLoopback, false);
}

}  // namespace
}  // namespace linksec::stream::openssl
