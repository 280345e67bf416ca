/*
 * Plays the server side against a lone imitation-TLS stage on a loopback plan. The tests check the
 * exact bytes of the hello and finished records, and that data sent with the server's hello
 * reaches the pushed filter. They also check that a hello record delivered a byte per event still
 * completes, and that bad headers or early closes fail with 4003 and the expected line, with no
 * watch left.
 */
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jinet/connect/testing/JLoopbackStagePlan.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using testing::JLoopbackStagePlan;
using testing::JPlanRunner;

std::string bytesOf(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The stage alone in a plan; the test plays the server.
class JFakeSslConnectorStageTest : public ::testing::Test {
protected:
    // A fresh stage for each call, so each case of the bad-answers loop starts from its own stage.
    void start() {
        stage_ = std::make_shared<JFakeSslConnectorStage>();
        plan_.start({stage_});
    }

    JLoopbackStagePlan plan_;
    std::shared_ptr<JFakeSslConnectorStage> stage_;
};

// Offsets in the hello: bytes 0–10 are the headers and version, byte 43 is the session
// identifier's length, bytes 44–75 are the identifier, and from 76 come the suite length, the 22
// suite bytes and the compression pair (26 bytes). The finished record's verify bytes must equal
// the identifier's first 12.
TEST_F(JFakeSslConnectorStageTest, FixedRecordsGoOutAndLaterDataTravelsInImitationRecords) {
    start();
    const std::string hello = plan_.take(JFakeSslConnectorStage::kHelloSize);
    EXPECT_EQ(hello,
              bytesOf(JFakeSslConnectorStage::clientHello().data(), JFakeSslConnectorStage::kHelloSize));
    EXPECT_EQ(hello.substr(0, 11), std::string("\x16\x03\x01\x00\x61\x01\x00\x00\x5D\x03\x01", 11));
    EXPECT_EQ(hello.substr(43, 1), "\x20");
    EXPECT_EQ(hello.substr(76), std::string("\x00\x16\x00\x04\x00\x05\x00\x0A\x00\x09\x00\x64\x00\x62\x00\x03"
                                            "\x00\x06\x00\x13\x00\x12\x00\x63\x01\x00",
                                            26));

    // A hello record of length 0, and in the same segment a first record for the filter.
    plan_.serve(
        std::string("\x16\x03\x01\x00\x00\x17\x03\x01\x00\x03"
                    "abc",
                    13));
    // The served 13 bytes are a hello record of length 0 followed by an 8-byte record carrying
    // "abc". The stage reads only the first 5, so the other 8 must reach the filter.
    ASSERT_TRUE(plan_.runUntilEnded());
    ASSERT_EQ(plan_.runner().outcome(), JPlanRunner::eCompleted) << plan_.runner().failure().getText();
    // finish removed the stage's watch.
    EXPECT_TRUE(plan_.scheduler().watches().empty());

    const std::string finished = plan_.take(JFakeSslConnectorStage::kFinishedSize);
    EXPECT_EQ(finished.substr(0, 9), std::string("\x16\x03\x01\x00\x10\x14\x00\x00\x0C", 9));
    EXPECT_EQ(finished.substr(9), hello.substr(44, 12));

    // The filter reads the record that followed the hello, then frames what is written.
    uint8_t buffer[16];
    uint64_t got = 0;
    // Up to two reads: one is allowed to return nothing before the filter delivers "abc".
    for (int read = 0; read < 2 && got == 0; ++read) {
        ASSERT_EQ(plan_.client()->read(buffer, sizeof(buffer), &got).getCode(), 2000u);
    }
    EXPECT_EQ(bytesOf(buffer, got), "abc");
    uint64_t written = 0;
    ASSERT_EQ(plan_.client()->write(reinterpret_cast<const uint8_t*>("0123456789"), 10, &written).getCode(),
              2000u);
    EXPECT_EQ(written, 10u);
    // The 10 bytes written go out as a 5-byte header whose length byte is 0x0A, followed by the
    // payload: 15 bytes.
    EXPECT_EQ(plan_.take(15), std::string("\x17\x03\x01\x00\x0A"
                                          "0123456789",
                                          15));
}

// An early readiness event finds nothing to read, and readInto returns false without failing. The
// 9-byte record (length 4) then arrives one byte per serve. The runner must stay silent until the
// last byte.
TEST_F(JFakeSslConnectorStageTest, AHelloRecordOneBytePerReadinessEventCompletes) {
    start();
    plan_.take(JFakeSslConnectorStage::kHelloSize);
    // A readiness event with nothing to read leaves the stage waiting.
    stage_->handleSocketEvent(plan_.client(), ISocketEvent::eRead);
    EXPECT_EQ(plan_.runner().calls(), 0);

    const std::string record("\x16\x03\x01\x00\x04wxyz", 9);
    for (size_t at = 0; at < record.size(); ++at) {
        SCOPED_TRACE(at);
        ASSERT_EQ(plan_.runner().calls(), 0);
        plan_.serve(record.substr(at, 1));
    }
    ASSERT_TRUE(plan_.runUntilEnded());
    EXPECT_EQ(plan_.runner().outcome(), JPlanRunner::eCompleted) << plan_.runner().failure().getText();
    EXPECT_EQ(
        plan_.take(JFakeSslConnectorStage::kFinishedSize),
        bytesOf(JFakeSslConnectorStage::finishedRecord().data(), JFakeSslConnectorStage::kFinishedSize));
}

// Cases in order: version minor 3 instead of 1; record type other than handshake; close before any
// byte (read fails with 2014); and a length of 16 with only 3 bytes sent before the close (also
// 2014).
TEST_F(JFakeSslConnectorStageTest, BadAnswersFailWithTheImitationCode) {
    const struct {
        const char* name;
        std::string answer;
        bool close;
        const char* message;
    } cases[] = {
        {"TLS 1.2 header", std::string("\x16\x03\x03\x00\x00", 5), false, "Bad SSL server hello message"},
        {"application data header", std::string("\x17\x03\x01\x00\x01x", 6), false,
         "Bad SSL server hello message"},
        {"closed before the header", "", true, "Failed to read SSL server hello message, code=2014"},
        {"closed inside the record",
         std::string("\x16\x03\x01\x00\x10"
                     "abc",
                     8),
         true, "Failed to read SSL server hello message, code=2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        plan_.take(JFakeSslConnectorStage::kHelloSize);
        // An empty answer writes nothing, so the close is all the stage sees.
        if (!c.answer.empty()) {
            jscheduler::JLoopback::writeAll(*plan_.server(), c.answer);
        }
        if (c.close) {
            plan_.server()->close();
        }
        ASSERT_TRUE(plan_.runUntilEnded());
        ASSERT_EQ(plan_.runner().outcome(), JPlanRunner::eFailed);
        EXPECT_EQ(plan_.runner().failure().getCode(), 4003u);
        EXPECT_NE(std::string(plan_.runner().failure().getText()).find(c.message), std::string::npos)
            << plan_.runner().failure().getText();
        EXPECT_TRUE(plan_.scheduler().watches().empty());
    }
}

}  // namespace
}  // namespace sockets::jinet
