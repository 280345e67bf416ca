#include "sockets/jscheduler/JSocketPacketFilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace sockets::jscheduler {
namespace {

// Packets of a two-byte big-endian length and the data. Length 0 ends the stream; length 0xFFFF is
// a packet the processor cannot decode; length 0xFFFE is a ping, which the processor answers by
// itself with the packet of "pong".
class LengthPrefixProcessor : public IPacketFilterProcessor {
public:
    QDResultCode protect(const uint8_t* data, uint64_t length, QDMemWriter& out) override {
        if (protectFailure != 0) {
            return protectFailure;
        }
        if (out.write(static_cast<uint16_t>(length)) != QDError::eNoError) {
            return QDError::eNoMemory;
        }
        return out.writeBytes(data, static_cast<size_t>(length));
    }

    // Takes every received byte and decodes every whole packet; the data waits in decoded, and the
    // end or failure met after it waits until that data is out.
    QDResultCode process(QDMemReader& received, uint8_t* plain, uint64_t length, uint64_t& got,
                         QDMemWriter& toSend) override {
        pending.insert(pending.end(), received.getCurrent(), received.getCurrent() + received.getRemaining());
        (void)received.skip(received.getRemaining());
        while (outcome == QDError::eNoError && pending.size() >= 2) {
            const size_t size = static_cast<size_t>(pending[0] << 8 | pending[1]);
            if (size == 0) {
                outcome = QDError::eEnd;
            } else if (size == 0xFFFF) {
                outcome = QDNetworkError::eSSLError;
            } else if (size == 0xFFFE) {
                const std::string pong("\0\4pong", 6);
                if (toSend.writeBytes(pong.data(), pong.size()) != QDError::eNoError) {
                    return QDError::eNoMemory;
                }
                pending.erase(pending.begin(), pending.begin() + 2);
            } else if (pending.size() < 2 + size) {
                break;
            } else {
                decoded.append(reinterpret_cast<const char*>(pending.data()) + 2, size);
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(2 + size));
            }
        }
        got = std::min<uint64_t>(length, decoded.size());
        decoded.copy(reinterpret_cast<char*>(plain), static_cast<size_t>(got));
        decoded.erase(0, static_cast<size_t>(got));
        return decoded.empty() ? outcome : QDError::eNoError;
    }

    bool hasBufferedInput() override { return !pending.empty() || !decoded.empty(); }

    QDResultCode protectFailure = 0;
    std::vector<uint8_t> pending;              // received bytes of packets not yet whole
    std::string decoded;                       // data of whole packets not yet handed out
    QDResultCode outcome = QDError::eNoError;  // the end or failure met after decoded
};

std::string packet(const std::string& data) {
    return std::string{static_cast<char>(data.size() >> 8), static_cast<char>(data.size())} + data;
}

const std::string kEndPacket(2, '\0');
const std::string kBadPacket("\xFF\xFF", 2);
const std::string kPingPacket("\xFF\xFE", 2);

class JSocketPacketFilterTest : public ::testing::Test {
protected:
    void make(const std::string& initialText = "") {
        const QDMemBlock initialBytes(initialText.data(), initialText.size());
        QDMemReader initial(initialBytes);
        filter = std::make_shared<JSocketPacketFilter>(processor, initial);
        EXPECT_EQ(initial.getRemaining(), 0u);
        filter->setNext(lower);
    }

    std::string readText(uint64_t length, QDResultCode expected = QDError::eNoError) {
        std::string buffer(length, '\0');
        uint64_t got = 99;
        const QDResult result = filter->read(reinterpret_cast<uint8_t*>(buffer.data()), length, &got);
        EXPECT_EQ(result.getCode(), expected) << result.getText();
        buffer.resize(got);
        return buffer;
    }

    QDResult writeText(const std::string& text, uint64_t& written) {
        return filter->write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &written);
    }

    std::shared_ptr<LengthPrefixProcessor> processor = std::make_shared<LengthPrefixProcessor>();
    std::shared_ptr<JFakeLowerFilter> lower = std::make_shared<JFakeLowerFilter>();
    std::shared_ptr<JSocketPacketFilter> filter;
};

TEST_F(JSocketPacketFilterTest, InitialDataIsReadFirstAsItIs) {
    make("hello");
    lower->feed(packet("world"));
    EXPECT_EQ(readText(3), "hel");
    EXPECT_EQ(lower->readCalls(), 0u);
    EXPECT_EQ(readText(100), "loworld");
}

TEST_F(JSocketPacketFilterTest, PartialPacketWaitsForTheRest) {
    make();
    const std::string whole = packet("abcdef");
    lower->feed(whole.substr(0, 4));
    readText(100, QDError::eTimeout);
    lower->feed(whole.substr(4));
    EXPECT_EQ(readText(100), "abcdef");
    readText(100, QDError::eTimeout);
}

// A packet larger than one batch that has come whole is read in one call, up to the bound of batches
// per call; a larger one waits for the next call.
TEST_F(JSocketPacketFilterTest, APacketSpanningBatchesThatHasComeIsReadInOneCall) {
    make();
    const std::string within(3 * JSocketPacketFilter::kBatchSize + 100, 'a');
    lower->feed(packet(within));
    EXPECT_EQ(readText(within.size()), within);
    EXPECT_EQ(lower->readCalls(), 4u);

    const std::string beyond(JSocketPacketFilter::kMaxBatchesPerRead * JSocketPacketFilter::kBatchSize, 'b');
    lower->feed(packet(beyond));
    readText(beyond.size(), QDError::eTimeout);
    EXPECT_EQ(lower->readCalls(), 4u + JSocketPacketFilter::kMaxBatchesPerRead);
    EXPECT_EQ(readText(beyond.size()), beyond);
}

// Packets of a third of a batch each, as many as fill batches full: the data of the packets, and
// what is fed below.
struct PacketRun {
    std::string data;
    std::string fed;
};
PacketRun packetsFilling(size_t batches) {
    PacketRun run;
    for (char letter = 'a'; run.fed.size() < batches * JSocketPacketFilter::kBatchSize; ++letter) {
        const std::string data(JSocketPacketFilter::kBatchSize / 3, letter);
        run.data += data;
        run.fed += packet(data);
    }
    return run;
}

// While batches come full the read goes on below, also after whole packets came, and hands out their
// data in order, up to the bound of batches per call.
TEST_F(JSocketPacketFilterTest, PacketsFillingBatchesAreReadOnInOrder) {
    make();
    const PacketRun within = packetsFilling(2);
    lower->feed(within.fed);
    EXPECT_EQ(readText(within.data.size()), within.data);
    EXPECT_EQ(lower->readCalls(), 3u);

    const PacketRun beyond = packetsFilling(JSocketPacketFilter::kMaxBatchesPerRead + 1);
    lower->feed(beyond.fed);
    const std::string first = readText(beyond.data.size());
    EXPECT_EQ(lower->readCalls(), 3u + JSocketPacketFilter::kMaxBatchesPerRead);
    EXPECT_EQ(first + readText(beyond.data.size()), beyond.data);
}

// A read whose buffer the decoded data fills takes no further batch, though the batch came full: the
// rest stays below until a read wants it.
TEST_F(JSocketPacketFilterTest, ReadingOnStopsOnceTheDecodedDataFillsTheBuffer) {
    make();
    const PacketRun run = packetsFilling(2);
    lower->feed(run.fed);
    const std::string first = readText(JSocketPacketFilter::kBatchSize / 4);
    EXPECT_EQ(lower->readCalls(), 1u);
    EXPECT_EQ(first + readText(run.data.size() - first.size()), run.data);
}

// A failure below after full batches decoded data leaves that data to be read first.
TEST_F(JSocketPacketFilterTest, FailureBelowAfterDecodedBatchesComesWithTheNextRead) {
    make();
    const PacketRun run = packetsFilling(2);
    lower->feed(run.fed.substr(0, 2 * JSocketPacketFilter::kBatchSize));
    lower->failReadsAfterInput(QDError::eIOError);
    const std::string got = readText(run.data.size());
    EXPECT_EQ(got, run.data.substr(0, got.size()));
    EXPECT_GT(got.size(), JSocketPacketFilter::kBatchSize);
    readText(run.data.size(), QDError::eIOError);
}

// A failure below while held bytes are handed out is not lost: a socket that read a reset once reads
// the end after it, which must not pass for the stream's clean end.
TEST_F(JSocketPacketFilterTest, FailureBelowAfterHeldBytesComesWithTheNextRead) {
    make();
    lower->feed(packet("abcdef"));
    EXPECT_EQ(readText(4), "abcd");
    lower->failReads(QDError::eIOError);
    EXPECT_EQ(readText(10), "ef");
    lower->failReads(0);
    lower->endInput();
    readText(10, QDError::eIOError);
}

TEST_F(JSocketPacketFilterTest, DecodedBytesDrainBeforeTheEnd) {
    make();
    lower->feed(packet("abcdef") + kEndPacket);
    EXPECT_EQ(readText(4), "abcd");
    EXPECT_EQ(readText(4), "ef");
    readText(4, QDError::eEnd);
    const size_t calls = lower->readCalls();
    readText(4, QDError::eEnd);
    EXPECT_EQ(lower->readCalls(), calls);
}

TEST_F(JSocketPacketFilterTest, EndBelowEndsTheStream) {
    make("ab");
    lower->endInput();
    EXPECT_EQ(readText(10), "ab");
    readText(10, QDError::eEnd);
}

TEST_F(JSocketPacketFilterTest, ProcessorFailureAfterBytesHandedOutComesWithTheNextRead) {
    const struct {
        const char* name;
        uint64_t firstRead;
        std::vector<std::string> reads;
    } cases[] = {
        {"all decoded handed out at once", 10, {"ab"}},
        {"decoded bytes left over", 1, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        processor = std::make_shared<LengthPrefixProcessor>();
        lower = std::make_shared<JFakeLowerFilter>();
        make();
        lower->feed(packet("ab") + kBadPacket);
        for (const std::string& expected : c.reads) {
            EXPECT_EQ(readText(c.firstRead), expected);
        }
        const std::string none = readText(10, QDNetworkError::eSSLError);
        EXPECT_EQ(none, "");
    }
}

TEST_F(JSocketPacketFilterTest, ProcessorFailureWithNothingHandedOutIsReturnedAtOnce) {
    make();
    lower->feed(kBadPacket);
    readText(10, QDNetworkError::eSSLError);
}

TEST_F(JSocketPacketFilterTest, FailureBelowIsReturnedUnlessBytesWereHandedOut) {
    make("xy");
    lower->failReads(QDError::eIOError);
    EXPECT_EQ(readText(10), "xy");
    readText(10, QDError::eIOError);
}

TEST_F(JSocketPacketFilterTest, WriteSendsThePacketsOfTheData) {
    make();
    uint64_t written = 0;
    ASSERT_EQ(writeText("abc", written).getCode(), QDError::eNoError);
    EXPECT_EQ(written, 3u);
    const std::string expected = packet("abc");
    EXPECT_EQ(lower->written(), std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eNo);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushAll);
}

TEST_F(JSocketPacketFilterTest, UnsentPacketsLeaveWithFlushesAndHoldBackTheNextWrite) {
    make();
    lower->setWriteRoom(2);
    uint64_t written = 0;
    ASSERT_EQ(writeText("abcd", written).getCode(), QDError::eNoError);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eYes);

    EXPECT_EQ(writeText("x", written).getCode(), QDError::eTimeout);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushNone);
    lower->setWriteRoom(1);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushSome);
    lower->setWriteRoom(100);
    EXPECT_EQ(filter->flush().getCode(), QDNetworkStatus::eFlushAll);
    ASSERT_EQ(writeText("x", written).getCode(), QDError::eNoError);
    EXPECT_EQ(written, 1u);
    const std::string expected = packet("abcd") + packet("x");
    EXPECT_EQ(lower->written(), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST_F(JSocketPacketFilterTest, FailedEncodingIsReturnedAndSendsNothing) {
    make();
    processor->protectFailure = QDNetworkError::eSSLError;
    uint64_t written = 7;
    EXPECT_EQ(writeText("abc", written).getCode(), QDNetworkError::eSSLError);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(lower->written().empty());
    EXPECT_EQ(filter->hasPendingOutput(), QDStatus::eNo);
}

TEST_F(JSocketPacketFilterTest, WriteFailureBelowIsReturned) {
    make();
    lower->failWrites(QDError::eIOError);
    uint64_t written = 7;
    EXPECT_EQ(writeText("abc", written).getCode(), QDError::eIOError);
    EXPECT_EQ(written, 0u);
}

// The packets the processor makes by itself while a read decodes leave at once, behind the packets
// of a write still held and before those of the next write, wherever they come among the packets
// read; what the layer below does not take waits, as any held packet, for the next write or flush.
TEST_F(JSocketPacketFilterTest, PacketsTheProcessorMakesWhileReadingLeaveInOrder) {
    const struct {
        const char* name;
        std::string received;
        uint64_t roomBeforeRead;  // what the layer below takes of the first write and the read's packets
        std::string plain;        // what the read hands out
        std::string sentByRead;   // what the layer below has once the read is done
    } cases[] = {
        {"a ping alone", kPingPacket, 100, "", packet("first") + packet("pong")},
        {"a ping before data", kPingPacket + packet("ab"), 100, "ab", packet("first") + packet("pong")},
        {"a ping between data", packet("ab") + kPingPacket + packet("cd"), 100, "abcd",
         packet("first") + packet("pong")},
        {"a ping behind data", packet("ab") + kPingPacket, 100, "ab", packet("first") + packet("pong")},
        {"a ping while the first write waits", kPingPacket, 3, "", packet("first").substr(0, 3)},
        {"a ping that waits itself", kPingPacket, packet("first").size() + 2, "",
         packet("first") + packet("pong").substr(0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        processor = std::make_shared<LengthPrefixProcessor>();
        lower = std::make_shared<JFakeLowerFilter>();
        make();
        lower->setWriteRoom(c.roomBeforeRead);
        uint64_t written = 0;
        ASSERT_EQ(writeText("first", written).getCode(), QDError::eNoError);
        lower->feed(c.received);
        EXPECT_EQ(readText(100, c.plain.empty() ? QDError::eTimeout : QDError::eNoError), c.plain);
        EXPECT_EQ(std::string(lower->written().begin(), lower->written().end()), c.sentByRead);

        lower->setWriteRoom(100);
        ASSERT_EQ(writeText("next", written).getCode(), QDError::eNoError);
        EXPECT_EQ(std::string(lower->written().begin(), lower->written().end()),
                  packet("first") + packet("pong") + packet("next"));
    }
}

// Pending input is what a read can answer before new bytes reach the layer below; partial input is
// the start of a packet the processor keeps, which no read can answer yet.
TEST_F(JSocketPacketFilterTest, PendingInputIsWhatAReadAnswersWithoutNewBytes) {
    make();
    EXPECT_FALSE(filter->hasPendingInput()) << "nothing anywhere";
    EXPECT_FALSE(filter->hasPartialInput());
    const std::string whole = packet("abcdef");
    lower->feed(whole.substr(0, 4));
    readText(100, QDError::eTimeout);
    EXPECT_FALSE(filter->hasPendingInput()) << "the processor holds part of a packet";
    EXPECT_TRUE(filter->hasPartialInput());
    lower->feed(whole.substr(4));
    EXPECT_TRUE(filter->hasPendingInput()) << "the rest waits below";
    EXPECT_EQ(readText(2), "ab");
    EXPECT_TRUE(filter->hasPendingInput()) << "decoded bytes are held";
    EXPECT_FALSE(filter->hasPartialInput());
    EXPECT_EQ(readText(100), "cdef");
    EXPECT_FALSE(filter->hasPendingInput()) << "everything handed out";
    EXPECT_FALSE(filter->hasPartialInput());
    lower->feed(packet("x") + kBadPacket);
    EXPECT_EQ(readText(100), "x");
    EXPECT_TRUE(filter->hasPendingInput()) << "a failure waits for the next read";
    readText(100, QDNetworkError::eSSLError);

    processor = std::make_shared<LengthPrefixProcessor>();
    lower = std::make_shared<JFakeLowerFilter>();
    make("held");
    EXPECT_TRUE(filter->hasPendingInput()) << "bytes from before the filter";
    EXPECT_EQ(readText(100), "held");
    lower->endInput();
    EXPECT_TRUE(filter->hasPendingInput()) << "the end below";
    readText(100, QDError::eEnd);
    EXPECT_TRUE(filter->hasPendingInput()) << "the end is answered again";
}

TEST(JSocketPacketFilter, WithoutFilterBelowReportsIt) {
    QDMemReader initial;
    JSocketPacketFilter filter(std::make_shared<LengthPrefixProcessor>(), initial);
    uint8_t buffer[4];
    uint64_t count = 0;
    for (const QDResult& result :
         {filter.read(buffer, sizeof buffer, &count), filter.write(buffer, sizeof buffer, &count)}) {
        EXPECT_EQ(result.getCode(), QDError::eNotInitialized);
        EXPECT_THAT(result.getText(),
                    ::testing::StartsWith("No forwarding filter at , jsocketpacketfilter.cpp:"));
    }
}

}  // namespace
}  // namespace sockets::jscheduler
