/*
 * Runs JHttpChunkedResponseReader over a loopback connection. decode sends the wire bytes in
 * pieces and collects the body, the final code, the error text and the trailers. The table tests
 * run each case one byte at a time and in one piece, so every point where a read can run out of
 * bytes is crossed. Separate tests cover the peer closing inside a chunk, chunk data handed out as
 * it arrives, and stopping at the caller's room before the trailers are complete.
 */
#include "sockets/jhttp/JHttpChunkedResponseReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jhttp {
namespace {

using jscheduler::JLoopback;
using jscheduler::JLoopbackPair;
using jscheduler::kLoopbackPatienceMs;
using ::testing::StartsWith;

// text is filled only when decoding fails; code stays 0 until the loop ends.
struct Decoded {
    QDResultCode code = 0;
    std::string text;
    std::string body;
    std::vector<std::pair<std::string, std::string>> trailers;
};

// Sends the wire bytes from the server end in pieces of the given size and decodes them at the
// client end after each piece, waiting for more only once everything is sent.
Decoded decode(const std::string& wire, size_t piece) {
    const JLoopbackPair pair = JLoopback::connect();
    JHttpChunkedResponseReader reader(pair.client);
    Decoded decoded;
    size_t sent = 0;
    for (;;) {
        // One piece goes out before each read, so with pieces of 1 every read sees at most one new
        // byte.
        if (sent < wire.size()) {
            const std::string part = wire.substr(sent, piece);
            JLoopback::writeAll(*pair.server, part);
            sent += part.size();
        }
        // 64 bytes is smaller than the 80-byte case, so that body needs two reads.
        uint8_t buffer[64];
        uint64_t got = 0;
        bool done = false;
        const QDResult result = reader.read(buffer, sizeof buffer, &got, &done);
        decoded.body.append(reinterpret_cast<const char*>(buffer), got);
        // done is checked first; its result code is the one recorded.
        if (done) {
            decoded.code = result.getCode();
            break;
        }
        // On eTimeout, the test waits for readability only once the whole wire is sent. Before
        // that, the next pass sends more.
        if (result.getCode() == QDError::eTimeout) {
            if (sent == wire.size()) {
                EXPECT_EQ(QDError::eNoError, pair.client->waitSocketReadable(kLoopbackPatienceMs).getCode());
            }
            continue;
        }
        // Any other code ends decoding with its text.
        if (result.getCode() != QDError::eNoError) {
            decoded.code = result.getCode();
            decoded.text = result.getText();
            break;
        }
    }
    // Trailers are collected after a failure too, so they hold whatever was read.
    for (const JHttpHeader& header : reader.getTrailers()) {
        decoded.trailers.emplace_back(header.name.c_str(), header.value.c_str());
    }
    return decoded;
}

TEST(JHttpChunkedResponseReader, DecodesBodiesOneByteAtATimeAndInOnePiece) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    // In the continuation case, the value keeps its CR LF and the folded line, as "1\r\n\tmore"
    // shows.
    const struct {
        const char* name;
        std::string wire;
        std::string body;
        std::vector<std::pair<std::string, std::string>> trailers;
    } cases[] = {
        {"trailer", "5\r\nhello\r\n0\r\nX-Check: 1\r\n\r\n", "hello", {{"X-Check", "1"}}},
        {"extensions and upper case",
         "1a;name=value\r\n" + alphabet + "\r\n1A\r\n" + alphabet + "\r\n0;last\r\n\r\n",
         alphabet + alphabet,
         {}},
        {"leading zeros", "000000001\r\nx\r\n00\r\n\r\n", "x", {}},
        {"continuation and empty values",
         "3\r\nabc\r\n0\r\nA: 1\r\n\tmore\r\nB:\r\nC:2\r\n\r\n",
         "abc",
         {{"A", "1\r\n\tmore"}, {"B", ""}, {"C", "2"}}},
        {"longer than the caller's buffer",
         "50\r\n" + std::string(80, 'z') + "\r\n0\r\n\r\n",
         std::string(80, 'z'),
         {}},
    };
    for (const auto& c : cases) {
        // A piece of the wire's full size sends everything in the first pass.
        for (const size_t piece : {size_t{1}, c.wire.size()}) {
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", one byte at a time" : ", in one piece"));
            const Decoded decoded = decode(c.wire, piece);
            EXPECT_EQ(QDError::eNoError, decoded.code) << decoded.text;
            EXPECT_EQ(c.body, decoded.body);
            EXPECT_EQ(c.trailers, decoded.trailers);
        }
    }
}

// "size line too long" uses 300 extensions bytes, beyond the 256-byte line buffer, so the socket's
// line read fails with eTooLong; its empty prefix accepts any text. "NUL after the chunk" leaves a
// one-byte line holding a NUL, which counts as data following the chunk.
TEST(JHttpChunkedResponseReader, RefusesMalformedBodies) {
    const struct {
        const char* name;
        std::string wire;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"no size", "\r\n", QDError::eBadProtocol, "Chunk size missing at "},
        {"blank before the size", " 5\r\nhello\r\n", QDError::eBadProtocol, "Chunk size missing at "},
        {"size above 32 bits", "100000000\r\n", QDError::eBadProtocol, "Chunk size too large at "},
        {"size line too long", "5;" + std::string(300, 'x') + "\r\nhello\r\n0\r\n\r\n", QDError::eTooLong,
         ""},
        {"data after the chunk", "5\r\nhelloX\r\n0\r\n\r\n", QDError::eBadProtocol,
         "Unexpected data following chunk at "},
        {"NUL after the chunk", std::string("5\r\nhello\0\r\n0\r\n\r\n", 16), QDError::eBadProtocol,
         "Unexpected data following chunk at "},
        {"NUL in the size line", std::string("5\0\r\nhello\r\n0\r\n\r\n", 16), QDError::eBadProtocol,
         "Chunk size line malformed at "},
        {"NUL in the last size line", std::string("5\r\nhello\r\n0;a\0b\r\n\r\n", 18), QDError::eBadProtocol,
         "Chunk size line malformed at "},
        {"continuation first", "0\r\n more\r\n\r\n", QDError::eBadFormat,
         "Unexpected continuation header at "},
        {"colons only", "0\r\n::\r\n\r\n", QDError::eBadFormat, "Invalid trailer header at "},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1}, c.wire.size()}) {
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", one byte at a time" : ", in one piece"));
            const Decoded decoded = decode(c.wire, piece);
            EXPECT_EQ(c.code, decoded.code);
            EXPECT_THAT(decoded.text, StartsWith(c.text));
        }
    }
}

// The server sends part of a 5-byte chunk and closes. The loop reads while results are eTimeout or
// eNoError. The three bytes must come out before the close surfaces as eEnd, and done must never
// be set.
TEST(JHttpChunkedResponseReader, PassesUpThePeerClosingInsideAChunk) {
    const JLoopbackPair pair = JLoopback::connect();
    JLoopback::writeAll(*pair.server, "5\r\nhel");
    pair.server->close();
    JHttpChunkedResponseReader reader(pair.client);
    uint8_t buffer[16];
    uint64_t got = 0;
    bool done = false;
    std::string body;
    QDResult result = QDError::eTimeout;
    while (result.getCode() == QDError::eTimeout || result.getCode() == QDError::eNoError) {
        ASSERT_EQ(QDError::eNoError, pair.client->waitReadable(kLoopbackPatienceMs).getCode());
        result = reader.read(buffer, sizeof buffer, &got, &done);
        body.append(reinterpret_cast<const char*>(buffer), got);
        ASSERT_FALSE(done);
    }
    EXPECT_EQ(QDError::eEnd, result.getCode());
    EXPECT_EQ("hel", body);
}

// A 10-byte chunk ("a") arrives as "012", "3456" and "789". The first two reads return eTimeout
// with their bytes; the last finds the chunk end, the last chunk and the empty trailer part, so it
// returns eNoError with done.
TEST(JHttpChunkedResponseReader, HandsOutChunkDataAsItArrives) {
    const JLoopbackPair pair = JLoopback::connect();
    JHttpChunkedResponseReader reader(pair.client);
    uint8_t buffer[64];
    uint64_t got = 0;
    bool done = false;

    JLoopback::writeAll(*pair.server, "a\r\n012");
    // waitForBytes makes the bytes present before reading, so each read sees exactly that piece.
    JLoopback::waitForBytes(*pair.client, 6);
    EXPECT_EQ(QDError::eTimeout, reader.read(buffer, sizeof buffer, &got, &done).getCode());
    EXPECT_EQ("012", std::string(reinterpret_cast<const char*>(buffer), got));
    EXPECT_FALSE(done);

    JLoopback::writeAll(*pair.server, "3456");
    JLoopback::waitForBytes(*pair.client, 4);
    EXPECT_EQ(QDError::eTimeout, reader.read(buffer, sizeof buffer, &got, &done).getCode());
    EXPECT_EQ("3456", std::string(reinterpret_cast<const char*>(buffer), got));
    EXPECT_FALSE(done);

    const std::string rest = "789\r\n0\r\n\r\n";
    JLoopback::writeAll(*pair.server, rest);
    JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(rest.size()));
    EXPECT_EQ(QDError::eNoError, reader.read(buffer, sizeof buffer, &got, &done).getCode());
    EXPECT_EQ("789", std::string(reinterpret_cast<const char*>(buffer), got));
    EXPECT_TRUE(done);
}

// The wire lacks the empty line ending the trailers. With 2 bytes of room, the first three calls
// place 2, 2 and 1 bytes. On the third call, the trailer read runs out of bytes with one byte
// already placed, so it still answers eNoError.
TEST(JHttpChunkedResponseReader, StopsAtTheCallersRoomAndHandsDataOutBeforeWaitingForTrailers) {
    const JLoopbackPair pair = JLoopback::connect();
    JHttpChunkedResponseReader reader(pair.client);
    const std::string wire = "5\r\nhello\r\n0\r\n";
    JLoopback::writeAll(*pair.server, wire);
    JLoopback::waitForBytes(*pair.client, static_cast<uint32_t>(wire.size()));
    uint8_t buffer[2];
    uint64_t got = 0;
    bool done = false;
    std::string body;
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(QDError::eNoError, reader.read(buffer, sizeof buffer, &got, &done).getCode());
        EXPECT_FALSE(done);
        body.append(reinterpret_cast<const char*>(buffer), got);
    }
    EXPECT_EQ("hello", body);
    // With no data placed, running out of trailer bytes now surfaces as eTimeout.
    EXPECT_EQ(QDError::eTimeout, reader.read(buffer, sizeof buffer, &got, &done).getCode());
    EXPECT_EQ(0u, got);

    JLoopback::writeAll(*pair.server, "\r\n");
    JLoopback::waitForBytes(*pair.client, 2);
    EXPECT_EQ(QDError::eNoError, reader.read(buffer, sizeof buffer, &got, &done).getCode());
    EXPECT_TRUE(done);
    EXPECT_EQ(0u, got);
    // A zero size after the end returns at once with eNoError.
    EXPECT_EQ(QDError::eNoError, reader.read(buffer, 0, &got, &done).getCode());
}

}  // namespace
}  // namespace sockets::jhttp
