// A TLS connection against a real `openssl s_server` over a loopback socket: data both ways, records
// taken apart at any byte, the server's close notification, and a server that refuses the hello.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "sockets/linksec/testing/TlsSocketDriver.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::blockOf;
using linksec::testing::textOf;

const qdtest::TestCertificateSet& certs() {
    return qdtest::TestCertificateSet::instance();
}

// The size of the TLS record at offset in bytes, header included; 0 when no whole header is there.
size_t recordSizeAt(const QDMemBlock& bytes, size_t offset) {
    if (offset + 5 > bytes.getSize()) {
        return 0;
    }
    const uint8_t* header = bytes.getData() + offset;
    return 5 + (size_t{header[3]} << 8 | header[4]);
}

class CBareConnLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        manager = linksec::testing::clientManager(linksec::testing::pemBundle({certs().root.get()}));
        ASSERT_NE(manager, nullptr);
        connection = linksec::testing::connectionFor(*manager, "server.test");
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override { ERR_clear_error(); }

    // Decodes bytes[from, to) with one process call.
    QDResultCode processRange(const QDMemBlock& bytes, size_t from, size_t to, std::string& text) {
        const QDMemBlock part(bytes.getData() + from, to - from);
        QDMemBlock plain;
        QDMemBlock sent;
        QDMemReader input(part);
        QDMemWriter output(plain);
        QDMemWriter toSend(sent);
        const QDResultCode code = connection->process(input, output, toSend);
        text += textOf(plain);
        return code;
    }

    std::shared_ptr<IBareConnMgr> manager;
    std::shared_ptr<IConnection> connection;
    qdtest::OpensslTlsServer server;
    linksec::testing::TlsSocketDriver driver;
};

TEST_F(CBareConnLoopback, ReadsAPageUpToTheServersCloseNotification) {
    // With -www the server answers a request with a status page and its close notification.
    ASSERT_TRUE(
        server.start(*certs().leaf, {certs().intermediate.get()}, {"-tls1_2", "-www", "-naccept", "1"}))
        << server.process().output();
    ASSERT_TRUE(driver.connect(server.port()));
    QDResult done = driver.handshake(*connection);
    ASSERT_EQ(done.getCode(), 2000u) << done.getText();
    ASSERT_EQ(driver.sendPlain(*connection, blockOf("GET / HTTP/1.0\r\n\r\n")).getCode(), 2000u);
    QDMemBlock records;
    ASSERT_EQ(driver.receiveUntilAlert(records).getCode(), 2000u);

    // The first record and half of the second, then the rest one record at a time: the last one is
    // the close notification.
    const size_t first = recordSizeAt(records, 0);
    const size_t second = recordSizeAt(records, first);
    ASSERT_GT(first, 0u);
    ASSERT_GT(second, 0u);
    std::string page;
    size_t offset = first + second / 2;
    EXPECT_EQ(processRange(records, 0, offset, page), 2000u);
    const size_t decodedFromFirst = page.size();
    EXPECT_GT(decodedFromFirst, 0u);
    QDResultCode code = QDError::eNoError;
    for (size_t end = first + second; code == QDError::eNoError && offset < records.getSize();
         end += recordSizeAt(records, end)) {
        code = processRange(records, offset, end, page);
        offset = end;
    }
    EXPECT_EQ(code, 2014u);
    EXPECT_EQ(offset, records.getSize());
    EXPECT_EQ(page.rfind("HTTP/1.0 200 ok\r\n", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find("</HTML>"), std::string::npos);

    std::string late;
    EXPECT_EQ(processRange(records, 0, 0, late), 2021u);
    QDMemBlock more;
    const QDMemBlock lateBytes = blockOf("late");
    QDMemReader input(lateBytes);
    QDMemWriter output(more);
    EXPECT_EQ(connection->protect(input, output), 2021u);
}

TEST_F(CBareConnLoopback, AServerThatRefusesTheHelloFailsTheHandshake) {
    // A TLS 1.3 server answers a TLS 1.2 hello with a protocol version alert.
    ASSERT_TRUE(server.start(*certs().leaf, {certs().intermediate.get()}, {"-tls1_3", "-naccept", "1"}))
        << server.process().output();
    ASSERT_TRUE(driver.connect(server.port()));
    QDResult done = driver.handshake(*connection);
    EXPECT_EQ(done.getCode(), 2001u);
    EXPECT_NE(std::string(done.getText()).find("alert protocol version"), std::string::npos)
        << done.getText();
}

}  // namespace
}  // namespace linksec::stream::openssl
