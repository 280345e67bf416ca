/*
 * Tests the request record. Hand-written hex records are parsed into a value that already holds
 * old fields, to show which fields each case replaced. A round trip pins the exact bytes written.
 * Two writers without room check that a failed write is handed up and what was written stays.
 */
#include "comm/http/HttpRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "comm/io/ffo/testing/RecordHex.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::http {
namespace {

using io::ffo::testing::bytesFromHex;
using io::ffo::testing::hexOf;
using io::ffo::testing::parseBytes;
using io::ffo::testing::recordOf;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the pairs' order and any repeated names.
HttpHeaderList listOf(const Pairs& pairs) {
    HttpHeaderList headers;
    for (const auto& [name, value] : pairs) {
        headers.push_back({name.c_str(), value.c_str()});
    }
    return headers;
}

// "method 'host' 'uri' [name: value]..."
std::string describe(const HttpRequest& request) {
    std::string text =
        std::to_string(request.method) + " '" + request.host.c_str() + "' '" + request.uri.c_str() + "' ";
    for (const auto& header : request.headers) {
        text += std::string("[") + header.name.c_str() + ": " + header.value.c_str() + "]";
    }
    // An empty list shows as "[]", so it cannot be mistaken for a cut-off description.
    return request.headers.empty() ? text + "[]" : text;
}

// A value that already holds every field, so a case shows which ones its parse replaced.
HttpRequest previousRequest() {
    HttpRequest request;
    // 9 lies outside the method codes, so a case that still shows it never read the method.
    request.method = 9;
    request.host = "old";
    request.uri = "old";
    request.headers = listOf({{"Old", "1"}});
    return request;
}

TEST(HttpRequest, ARecordParsesIntoTheFieldsItReachesAndStopsAtTheFirstShortField) {
    struct Case {
        const char* name;
        const char* hex;
        uint32_t code;
        const char* after;  // the request as described by describe()
    };
    // Each string is its count and then that many bytes: "00000002 6800" is count 2, "h" and its
    // zero. With "7FFFFFFF 6162" the method 2 is stored but the host fails, so host, uri and
    // headers keep their old values. A header count of FFFFFFFF keeps the one whole pair present
    // and fails at the data's end.
    const Case cases[] = {
        {"no headers empty the list", "00000001 00000002 6800 00000002 2F00 00000000", 2000, "1 'h' '/' []"},
        {"counts of 0 read as empty strings", "00000000 00000000 00000000 00000000", 2000, "0 '' '' []"},
        {"repeated names stay apart and in order",
         "00000000 00000001 00 00000001 00 00000002  "
         "00000002 4100 00000002 3100  00000002 6100 00000002 3200",
         2000, "0 '' '' [A: 1][a: 2]"},
        {"a zero inside a string ends its text, not its bytes",
         "00000003 00000004 61006200 00000002 2F00 00000000", 2000, "3 'a' '/' []"},
        {"a cut inside the third pair keeps two pairs",
         "00000000 00000001 00 00000001 00 00000003  "
         "00000002 4100 00000002 3100  00000002 4200 00000002 3200  00000002 4300 00000002 33",
         2014, "0 '' '' [A: 1][B: 2]"},
        {"a count of all ones ends at the data's end",
         "00000000 00000001 00 00000001 00 FFFFFFFF  00000001 00 00000001 00", 2014, "0 '' '' [: ]"},
        {"a string count beyond the data reads nothing of it", "00000002 7FFFFFFF 6162", 2014,
         "2 'old' 'old' [Old: 1]"},
        {"a cut method is not stored", "0000", 2014, "9 'old' 'old' [Old: 1]"},
        {"no bytes at all", "", 2014, "9 'old' 'old' [Old: 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = previousRequest();

        EXPECT_EQ(parseBytes(request, bytesFromHex(c.hex)), c.code);

        EXPECT_EQ(describe(request), c.after);
    }
}

TEST(HttpRequest, TheRecordWritesEveryFieldInOrderAndReadsBackWhole) {
    HttpRequest written;
    written.method = 4;
    written.uri = "/x?q#f";
    written.headers = listOf({{"Set-Cookie", "a"}, {"set-cookie", "b"}});

    const std::vector<uint8_t> record = recordOf(written);

    // A string record is length + 1 and then the bytes and a zero: the empty host is 00000001 00,
    // the six bytes of "/x?q#f" give 00000007, and the ten bytes of "Set-Cookie" give 0000000B.
    EXPECT_EQ(hexOf(record),
              "00000004"
              "0000000100"
              "000000072F783F71236600"
              "00000002"
              "0000000B5365742D436F6F6B696500"
              "000000026100"
              "0000000B7365742D636F6F6B696500"
              "000000026200");
    HttpRequest read = previousRequest();
    size_t consumed = 0;
    ASSERT_EQ(parseBytes(read, record, &consumed), 2000u);
    // A consumed count equal to the record's size shows parse reads exactly the bytes serialize
    // wrote.
    EXPECT_EQ(consumed, record.size());
    EXPECT_EQ(describe(read), "4 '' '/x?q#f' [Set-Cookie: a][set-cookie: b]");
}

TEST(HttpRequest, AFailedWriteIsHandedUpAndKeepsWhatWasWritten) {
    HttpRequest request;
    request.host = "h";
    request.uri = "/";
    {
        // A writer without a block fails on the first write, the method.
        QDMemWriter writer;
        const QDResult result = request.serialize(writer);
        EXPECT_EQ(result.getCode(), 2007u);
        EXPECT_EQ(std::string(result.getText()).rfind("Error returned at ", 0), 0u) << result.getText();
    }
    {
        // Room for the method and the host, not for the uri's count.
        QDMemBlock block;
        // A limit of 12: the method (4) plus the host record (4 + 2) reach 10, and the uri's
        // 4-byte count would reach 14, so it fails with those 10 bytes kept.
        QDMemWriter writer(block, 0, 12);
        EXPECT_EQ(request.serialize(writer).getCode(), 2014u);
        EXPECT_EQ(writer.getAbsolutePosition(), 10u);
        EXPECT_EQ(hexOf(std::vector<uint8_t>(block.getData(), block.getData() + 10)), "00000000000000026800");
    }
}

}  // namespace
}  // namespace comm::http
