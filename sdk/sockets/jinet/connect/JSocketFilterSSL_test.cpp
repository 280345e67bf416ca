#include "sockets/jinet/connect/JSocketFilterSSL.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

const qdtest::TestCertificateSet& certs() {
    return qdtest::TestCertificateSet::instance();
}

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
        const auto manager =
            linksec::testing::clientManager(linksec::testing::pemBundle({certs().root.get()}));
        ASSERT_NE(manager, nullptr);
        connection_ = linksec::testing::connectionFor(*manager, "server.test");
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

TEST_F(JSocketFilterSSLTest, ARecordTheConnectionRefusesFailsTheReadAndLaterWrites) {
    makeFilter();
    std::vector<uint8_t> record = serverRecords("hello");
    record.back() ^= 0x01;  // the record's authentication tag no longer matches
    lower_->feed(record);
    EXPECT_EQ(read(64, 2020), "");
    EXPECT_EQ(lower_->shutdowns, std::vector<int>{SHUT_RD});

    uint64_t written = 99;
    EXPECT_EQ(filter_->write(reinterpret_cast<const uint8_t*>("x"), 1, &written).getCode(), 2021u);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(lower_->written().empty());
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
