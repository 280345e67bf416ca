/*
 * Tests of the imitation-TLS filter over a fake lower filter. The fake is fed bytes, limits how
 * much it takes with a write room, and can be made to fail. The tests check how records are split,
 * held and flushed, how headers are read in pieces, how bad lengths are refused and what reaches
 * the wire.
 */
#include "sockets/jscheduler/JSocketFilterFakeSSL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace sockets::jscheduler {
namespace {

// A record header with any content type: the fixed version bytes and a big-endian length.
std::vector<uint8_t> header(uint8_t type, uint16_t length) {
    return {type, 0x03, 0x01, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

std::vector<uint8_t> record(const std::string& payload) {
    std::vector<uint8_t> bytes = header(0x17, static_cast<uint16_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

class JSocketFilterFakeSSLTest : public ::testing::Test {
protected:
    JSocketFilterFakeSSLTest() { filter->setNext(lower); }

    // got starts at 99 so the test sees whether read set it; the buffer is cut to what read
    // reported.
    std::string readText(uint64_t length, QDResultCode expected = QDError::eNoError) {
        std::string buffer(length, '\0');
        uint64_t got = 99;
        const QDResult result = filter->read(reinterpret_cast<uint8_t*>(buffer.data()), length, &got);
        EXPECT_EQ(result.getCode(), expected) << result.getText();
        buffer.resize(got);
        return buffer;
    }

    std::shared_ptr<JFakeLowerFilter> lower = std::make_shared<JFakeLowerFilter>();
    std::shared_ptr<JSocketFilterFakeSSL> filter = std::make_shared<JSocketFilterFakeSSL>();
};

// 10000 bytes take three calls: 4096, 4096 and 1808.
TEST_F(JSocketFilterFakeSSLTest, LongWriteTakesOneRecordPerCall) {
    const std::vector<uint8_t> data(10000, 0x5A);
    uint64_t offset = 0;
    std::vector<uint64_t> taken;
    while (offset < data.size()) {
        uint64_t written = 0;
        ASSERT_EQ(filter->write(data.data() + offset, data.size() - offset, &written).getCode(),
                  QDError::eNoError);
        taken.push_back(written);
        offset += written;
    }
    EXPECT_EQ(taken, (std::vector<uint64_t>{4096, 4096, 1808}));

    const std::vector<uint8_t>& wire = lower->written();
    ASSERT_EQ(wire.size(), 10000u + 3 * 5);
    // Each record is 5 header bytes plus its payload, so records start at 0, 4101 and 8202.
    const size_t starts[] = {0, 4101, 8202};
    const uint16_t lengths[] = {0x1000, 0x1000, 0x0710};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<uint8_t>(wire.begin() + starts[i], wire.begin() + starts[i] + 5),
                  header(0x17, lengths[i]));
    }
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eNo);
}

TEST_F(JSocketFilterFakeSSLTest, WriteWhileRecordPendingTakesNothingUntilItIsSent) {
    // The room is spent across calls. The 10-byte record of "hello" sends 3 bytes, yet the write
    // reports all 5 payload bytes taken.
    lower->setWriteRoom(3);
    uint64_t written = 0;
    ASSERT_EQ(filter->write(reinterpret_cast<const uint8_t*>("hello"), 5, &written).getCode(),
              QDError::eNoError);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eYes);

    // While the old record is unsent, the new data is refused with written 0 rather than a
    // failure.
    EXPECT_EQ(filter->write(reinterpret_cast<const uint8_t*>("next"), 4, &written).getCode(),
              QDError::eNoError);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushNone);
    // Two more bytes give eFlushSome (5 of 10 sent); ample room then sends the rest. A further
    // flush with nothing held still reports eFlushAll.
    lower->setWriteRoom(2);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushSome);
    lower->setWriteRoom(100);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushAll);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushAll);
    // The wire holds the first record once and nothing of the refused write.
    EXPECT_EQ(lower->written(), record("hello"));

    // Once the record is gone, the same data is taken.
    ASSERT_EQ(filter->write(reinterpret_cast<const uint8_t*>("next"), 4, &written).getCode(),
              QDError::eNoError);
    EXPECT_EQ(written, 4u);
}

TEST_F(JSocketFilterFakeSSLTest, WriteToAFullSocketIsHeldAndSentOnce) {
    // With no room at all, the write still takes its data and holds the record.
    lower->setWriteRoom(0);
    uint64_t written = 7;
    EXPECT_EQ(filter->write(reinterpret_cast<const uint8_t*>("abc"), 3, &written).getCode(),
              QDError::eNoError);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eYes);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushNone);

    lower->setWriteRoom(100);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushAll);
    EXPECT_EQ(lower->written(), record("abc"));
}

TEST_F(JSocketFilterFakeSSLTest, FailuresBelowArePassedUp) {
    // A failed write below yields written 0 and the new record is dropped; a failed read below
    // comes up unchanged.
    lower->failWrites(QDError::eIOError);
    uint64_t written = 7;
    EXPECT_EQ(filter->write(reinterpret_cast<const uint8_t*>("abc"), 3, &written).getCode(),
              QDError::eIOError);
    EXPECT_EQ(written, 0u);
    lower->failReads(QDError::eIOError);
    readText(10, QDError::eIOError);
}

TEST_F(JSocketFilterFakeSSLTest, EmptyWriteSendsNothing) {
    uint64_t written = 7;
    // A zero-length write produces no record and leaves nothing pending.
    EXPECT_EQ(filter->write(reinterpret_cast<const uint8_t*>(""), 0, &written).getCode(), QDError::eNoError);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(lower->written().empty());
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eNo);
}

TEST_F(JSocketFilterFakeSSLTest, RecordIsReadInPiecesAndTheNextCallReadsAHeader) {
    const std::string payload = std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c');
    lower->feed(record(payload));
    lower->feed(record("tail"));
    // The first read only takes the header, so it yields nothing. Each later read takes up to 100
    // payload bytes.
    EXPECT_EQ(readText(100), "");
    EXPECT_EQ(readText(100), std::string(100, 'a'));
    EXPECT_EQ(readText(100), std::string(100, 'b'));
    EXPECT_EQ(readText(100), std::string(100, 'c'));
    // After the first record, the 9 bytes of the "tail" record (5 of header, 4 of payload) are
    // still below, untouched.
    EXPECT_EQ(lower->unread(), 9u);
    EXPECT_EQ(readText(100), "");
    EXPECT_EQ(readText(100), "tail");
    // With nothing left below, the timeout from below comes up as it is.
    readText(100, QDError::eTimeout);
}

TEST_F(JSocketFilterFakeSSLTest, HeaderArrivingInPiecesIsCompletedAcrossCalls) {
    // Two header bytes, then a read that gets the timeout from below; the next three bytes
    // complete the header on a later call.
    lower->feed(std::vector<uint8_t>{0x17, 0x03});
    EXPECT_EQ(readText(10), "");
    readText(10, QDError::eTimeout);
    lower->feed(std::vector<uint8_t>{0x01, 0x00, 0x02, 'o', 'k'});
    EXPECT_EQ(readText(10), "");
    EXPECT_EQ(readText(10), "ok");
}

// Lengths 0 and above 0x7FFF are refused on the first read, and again on the second. The 0x7FFF
// case and a 0x16 type with length 1 are accepted.
TEST_F(JSocketFilterFakeSSLTest, HeaderLengthsOutsideOneTo7FFFAreRefusedForGood) {
    const struct {
        uint8_t type;
        uint16_t length;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {0x17, 0x0000, QDNetworkError::eSSLError, "Bad SSL header received, length=0"},
        {0x17, 0x8000, QDNetworkError::eSSLError, "Bad SSL header received, length=32768"},
        {0x17, 0xFFFF, QDNetworkError::eSSLError, "Bad SSL header received, length=65535"},
        {0x17, 0x7FFF, QDError::eNoError, ""},
        {0x16, 0x0001, QDError::eNoError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto lowerFilter = std::make_shared<JFakeLowerFilter>();
        // A fresh filter and lower filter for each case, so no refusal is carried over between
        // cases.
        JSocketFilterFakeSSL fresh;
        fresh.setNext(lowerFilter);
        lowerFilter->feed(header(c.type, c.length));
        lowerFilter->feed(std::string(8, 'x'));
        uint8_t buffer[16];
        uint64_t got = 99;
        const QDResult first = fresh.read(buffer, sizeof buffer, &got);
        EXPECT_EQ(first.getCode(), c.code);
        EXPECT_STREQ(first.getText(), c.text);
        EXPECT_EQ(got, 0u);
        const QDResult second = fresh.read(buffer, sizeof buffer, &got);
        if (c.code == QDError::eNoError) {
            EXPECT_EQ(second.getCode(), QDError::eNoError);
            // The payload read is capped by the record: 1 byte for length 1; for 0x7FFF all 8
            // bytes fed.
            EXPECT_EQ(got, c.length == 1 ? 1u : 8u);
        } else {
            EXPECT_EQ(second.getCode(), c.code);
            EXPECT_STREQ(second.getText(), c.text);
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST_F(JSocketFilterFakeSSLTest, WaitingSocketReadsHeaderAndPayloadInOneCall) {
    // A waiting socket reads the whole header first, even in 2-byte chunks, then payload in the
    // same call. A 4-byte request therefore gets "ab", the chunk limit.
    lower->setIoTimeout(1000);
    lower->setReadChunk(2);
    lower->feed(record("abcdef"));
    EXPECT_EQ(readText(4), "ab");
    EXPECT_EQ(readText(10), "cd");
    EXPECT_EQ(readText(10), "ef");
    // A length of 0 arriving later is refused on that read.
    lower->feed(header(0x17, 0));
    readText(10, QDNetworkError::eSSLError);
}

TEST_F(JSocketFilterFakeSSLTest, ResetInputStateStartsWithAHeaderAgain) {
    // The three header bytes read are forgotten, so the next record's header is read from its
    // start.
    lower->feed(std::vector<uint8_t>{0x17, 0x03, 0x01});
    EXPECT_EQ(readText(10), "");
    filter->resetInputState();
    lower->feed(record("hi"));
    EXPECT_EQ(readText(10), "");
    EXPECT_EQ(readText(10), "hi");
}

// Without a filter below, both read and write fail with eNotInitialized, and the text carries the
// location after "at".
TEST(JSocketFilterFakeSSL, WithoutFilterBelowReportsIt) {
    JSocketFilterFakeSSL filter;
    uint8_t buffer[4];
    uint64_t count = 0;
    for (const QDResult& result :
         {filter.read(buffer, sizeof buffer, &count), filter.write(buffer, sizeof buffer, &count)}) {
        EXPECT_EQ(result.getCode(), QDError::eNotInitialized);
        EXPECT_THAT(result.getText(),
                    ::testing::StartsWith("No forwarding filter at , jsocketfilterfakessl.cpp:"));
    }
}

// The base isEncrypting answer is false, so the socket chain reports no encryption.
TEST_F(JSocketFilterFakeSSLTest, ImitatedTlsDoesNotMakeASocketEncrypted) {
    const auto socket = std::make_shared<JSocket>();
    socket->pushFilter(filter);
    EXPECT_FALSE(filter->isEncrypting());
    EXPECT_FALSE(socket->isEncrypted());
}

}  // namespace
}  // namespace sockets::jscheduler
