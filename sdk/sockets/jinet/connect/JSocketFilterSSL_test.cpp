#include "sockets/jinet/connect/JSocketFilterSSL.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"
#include "sockets/jscheduler/testing/JLoopback.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using linksec::testing::textOf;

const qdtest::TestCertificateSet& certs() {
    return qdtest::TestCertificateSet::instance();
}

constexpr uint8_t kAlert = 0x15;
constexpr uint8_t kApplicationData = 0x17;

// The fake socket below, noting the directions it is shut down in.
class ShutdownNotingLower : public jscheduler::JFakeLowerFilter {
public:
    void shutdown(int how) override { shutdowns.push_back(how); }

    std::vector<int> shutdowns;
};

// A filter over a connection whose handshake with an in-memory server is done, a fake socket below.
class JSocketFilterSSLTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        manager_ = linksec::testing::clientManager(linksec::testing::pemBundle({certs().root.get()}));
        ASSERT_NE(manager_, nullptr);
        connection_ = linksec::testing::connectionFor(*manager_, "server.test");
        ASSERT_NE(connection_, nullptr);
        ASSERT_TRUE(server_.isReady());
        const QDResult done = linksec::testing::handshakeInMemory(*connection_, server_);
        ASSERT_EQ(done.getCode(), 2000u) << done.getText();
    }
    void TearDown() override { ERR_clear_error(); }

    void makeFilter(const std::string& initialText = "") {
        const QDMemBlock initialBytes(initialText.data(), initialText.size());
        QDMemReader initial(initialBytes);
        ASSERT_EQ(JSocketFilterSSL::create(connection_, initial, filter_).getCode(), 2000u);
        filter_->setNext(lower_);
    }

    // What the server sends, as the bytes on the wire.
    std::vector<uint8_t> serverRecords(const std::string& text) {
        EXPECT_TRUE(server_.send(text));
        return bytesOf(server_.takeOutput());
    }
    static std::vector<uint8_t> bytesOf(const QDMemBlock& block) {
        return std::vector<uint8_t>(block.getData(), block.getData() + block.getSize());
    }

    std::string read(uint64_t length, QDResultCode expected) {
        std::string buffer(length, '\0');
        uint64_t got = 0;
        const QDResult result = filter_->read(reinterpret_cast<uint8_t*>(buffer.data()), length, &got);
        EXPECT_EQ(result.getCode(), expected) << result.getText();
        buffer.resize(got);
        return buffer;
    }

    std::shared_ptr<linksec::stream::IBareConnMgr> manager_;
    std::shared_ptr<linksec::IConnection> connection_;
    linksec::testing::MemoryTlsServer server_{*certs().leaf, {certs().intermediate.get()}};
    const std::shared_ptr<ShutdownNotingLower> lower_ = std::make_shared<ShutdownNotingLower>();
    jscheduler::JSocketFilterPtr filter_;
};

TEST_F(JSocketFilterSSLTest, TenBytesLeaveAsOneApplicationDataRecord) {
    makeFilter();
    const std::string text = "0123456789";
    uint64_t written = 0;
    ASSERT_EQ(filter_->write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &written).getCode(),
              2000u);
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(filter_->hasPendingOutput(), QDStatus::eNo);

    const std::vector<uint8_t>& wire = lower_->written();
    ASSERT_GT(wire.size(), 5u);
    EXPECT_EQ(wire[0], kApplicationData);
    EXPECT_EQ(size_t{wire[3]} << 8 | wire[4], wire.size() - 5);
    server_.receive(QDMemBlock(wire.data(), wire.size()));
    EXPECT_EQ(server_.readAll(), text);
}

TEST_F(JSocketFilterSSLTest, ARecordSplitOverTwoReadsYieldsItsDataOnlyOnceWhole) {
    makeFilter();
    const std::vector<uint8_t> record = serverRecords("hello");
    const size_t half = record.size() / 2;
    lower_->feed(std::vector<uint8_t>(record.begin(), record.begin() + half));
    EXPECT_EQ(read(64, 2024), "");
    lower_->feed(std::vector<uint8_t>(record.begin() + half, record.end()));
    EXPECT_EQ(read(64, 2000), "hello");
    EXPECT_EQ(read(64, 2024), "");
}

TEST_F(JSocketFilterSSLTest, ACloseNotificationEndsTheStreamOnceTheBufferedDataIsRead) {
    makeFilter("early ");
    std::vector<uint8_t> wire = serverRecords("data");
    ASSERT_GE(server_.shutdown(), 0);
    const std::vector<uint8_t> close = bytesOf(server_.takeOutput());
    wire.insert(wire.end(), close.begin(), close.end());
    lower_->feed(wire);

    EXPECT_EQ(read(6, 2000), "early ");
    EXPECT_TRUE(lower_->shutdowns.empty());
    EXPECT_EQ(read(2, 2000), "da");
    // The end is known up here only: the socket is made to report it as readable.
    EXPECT_EQ(lower_->shutdowns, std::vector<int>{SHUT_RD});
    EXPECT_EQ(read(64, 2000), "ta");
    EXPECT_EQ(read(64, 2014), "");
    EXPECT_EQ(read(64, 2014), "");
    EXPECT_EQ(lower_->shutdowns.size(), 1u);
}

// The connection's fatal alert over the record leaves with the read; the write sends nothing more.
TEST_F(JSocketFilterSSLTest, ARecordTheConnectionRefusesFailsTheReadAndLaterWrites) {
    makeFilter();
    std::vector<uint8_t> record = serverRecords("hello");
    record.back() ^= 0x01;  // the record's authentication tag no longer matches
    lower_->feed(record);
    EXPECT_EQ(read(64, 2020), "");
    EXPECT_EQ(lower_->shutdowns, std::vector<int>{SHUT_RD});
    const std::vector<uint8_t> alert = lower_->written();
    ASSERT_FALSE(alert.empty());
    EXPECT_EQ(alert[0], kAlert);

    uint64_t written = 99;
    EXPECT_EQ(filter_->write(reinterpret_cast<const uint8_t*>("x"), 1, &written).getCode(), 2021u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(lower_->written(), alert);
}

// Everything the server sends after an answer counts as unread on the socket, wherever it waits once
// the answer is read: decoded and held by the filter (a whole record, the close notification or an
// alert that came in the same read), the start of a record the connection holds undecoded, whose
// rest has not come (its first byte, its header alone, all but its last byte; a close notification
// or an alert cut too), or, arriving after the read, at the descriptor: bytes, the server's end, a
// reset. The check made before a readability watch trusts the short receive for those late ones. A
// request for a new handshake in the answer's read, which the connection refused at once, counts as
// well.
TEST_F(JSocketFilterSSLTest, WhateverTheServerSentAfterTheAnswerIsUnreadWhereverItWaits) {
    enum class Then { kNothing, kRecord, kCloseNotification, kAlert, kHandshakeRequest };
    enum class Late { kNothing, kRecord, kEnd, kReset };
    constexpr std::ptrdiff_t kWhole = 1 << 20;
    const struct {
        const char* what;
        Then then;           // what the server sends after the answer's record
        std::ptrdiff_t cut;  // how much of it comes in the answer's read; negative: all but that many
        Late late;           // what comes after the answer was read
        bool unread;         // hasUnreadBytes
        bool unreadBeforeWatch;
    } cases[] = {
        {"nothing", Then::kNothing, 0, Late::kNothing, false, false},
        {"a whole record", Then::kRecord, kWhole, Late::kNothing, true, true},
        {"a record's first byte", Then::kRecord, 1, Late::kNothing, true, true},
        {"a record's header alone", Then::kRecord, 5, Late::kNothing, true, true},
        {"a record's first ten bytes", Then::kRecord, 10, Late::kNothing, true, true},
        {"a record but its last byte", Then::kRecord, -1, Late::kNothing, true, true},
        {"a whole close notification", Then::kCloseNotification, kWhole, Late::kNothing, true, true},
        {"a close notification's header alone", Then::kCloseNotification, 5, Late::kNothing, true, true},
        {"a whole alert", Then::kAlert, kWhole, Late::kNothing, true, true},
        {"an alert but its last byte", Then::kAlert, -1, Late::kNothing, true, true},
        // Decoded, and refused at once: nothing waits, but the server may end the connection over it.
        {"a whole request for a new handshake", Then::kHandshakeRequest, kWhole, Late::kNothing, true, true},
        {"a record after the read", Then::kNothing, 0, Late::kRecord, true, false},
        {"the server's end after the read", Then::kNothing, 0, Late::kEnd, true, false},
        {"a reset after the read", Then::kNothing, 0, Late::kReset, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<linksec::IConnection> connection =
            linksec::testing::connectionFor(*manager_, "server.test");
        ASSERT_NE(connection, nullptr);
        linksec::testing::MemoryTlsServer server{*certs().leaf, {certs().intermediate.get()}};
        ASSERT_EQ(linksec::testing::handshakeInMemory(*connection, server).getCode(), 2000u);
        ASSERT_EQ(server.accept(), 1);
        const jscheduler::JLoopbackPair pair = jscheduler::JLoopback::connect();
        QDMemReader none;
        pair.client->pushFilter(std::make_shared<JSocketFilterSSL>(connection, none));

        ASSERT_TRUE(server.send("answer"));
        std::string wire = textOf(server.takeOutput());
        std::string then;
        if (c.then == Then::kRecord) {
            ASSERT_TRUE(server.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray"));
            then = textOf(server.takeOutput());
        } else if (c.then == Then::kCloseNotification) {
            ASSERT_GE(server.shutdown(), 0);
            then = textOf(server.takeOutput());
        } else if (c.then == Then::kAlert) {
            // A record of the client's that fails its check makes the server answer with an alert.
            QDMemBlock records;
            QDMemWriter writer(records);
            size_t taken = 0;
            ASSERT_EQ(connection->protectBytes(reinterpret_cast<const uint8_t*>("x"), 1, writer, taken),
                      2000u);
            records.getData()[records.getSize() - 1] ^= 0x01;
            server.receive(records);
            EXPECT_EQ(server.readAll(), "");
            then = textOf(server.takeOutput());
            ASSERT_FALSE(then.empty());
            ERR_clear_error();
        } else if (c.then == Then::kHandshakeRequest) {
            ASSERT_EQ(SSL_renegotiate(server.ssl()), 1);
            ASSERT_EQ(SSL_do_handshake(server.ssl()), 1);
            then = textOf(server.takeOutput());
        }
        const auto length = static_cast<std::ptrdiff_t>(then.size());
        wire += then.substr(0, static_cast<size_t>(std::clamp(c.cut < 0 ? length + c.cut : c.cut,
                                                              std::ptrdiff_t{0}, length)));
        jscheduler::JLoopback::writeAll(*pair.server, wire);
        jscheduler::JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(wire.size()));
        std::string answer(6, '\0');
        uint64_t got = 0;
        ASSERT_EQ(pair.client->read(reinterpret_cast<uint8_t*>(answer.data()), answer.size(), &got).getCode(),
                  2000u);
        EXPECT_EQ(answer.substr(0, got), "answer");

        switch (c.late) {
            case Late::kNothing:
                break;
            case Late::kRecord:
                ASSERT_TRUE(server.send("late"));
                jscheduler::JLoopback::writeAll(*pair.server, textOf(server.takeOutput()));
                break;
            case Late::kEnd:
                pair.server->shutdown(SHUT_WR);
                break;
            case Late::kReset:
                pair.server->setOption(jscheduler::JSocket::eLinger, 0);
                pair.server->close();
                break;
        }
        if (c.late != Late::kNothing) {
            ASSERT_EQ(pair.client->waitSocketReadable(jscheduler::kLoopbackPatienceMs).getCode(), 2000u);
        }
        EXPECT_EQ(pair.client->hasUnreadBytes(), c.unread);
        EXPECT_EQ(pair.client->hasUnreadBytesBeforeWatch(), c.unreadBeforeWatch);
    }
}

TEST_F(JSocketFilterSSLTest, ASocketIsEncryptedOnceTheFilterIsInItsChainWhereverItSits) {
    makeFilter();
    const auto socket = std::make_shared<jscheduler::JSocket>();
    EXPECT_FALSE(socket->isEncrypted());
    socket->pushFilter(filter_);
    EXPECT_TRUE(socket->isEncrypted());
    socket->pushFilter(std::make_shared<jscheduler::JSocketFilterFakeSSL>());
    EXPECT_TRUE(socket->isEncrypted()) << "found below a filter that does not encrypt";
}

}  // namespace
}  // namespace sockets::jinet
