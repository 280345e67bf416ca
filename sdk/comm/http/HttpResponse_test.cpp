/*
 * Checks that an HttpResponse written as a record through the test helpers reads back with every
 * field, and that a record cut short leaves a response in which each field holds either the value
 * read or, if the cut reached it first, its earlier value.
 */
#include "comm/http/HttpResponse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/io/ffo/testing/RecordHex.h"

namespace comm::http {
namespace {

using io::ffo::testing::bytesFromHex;
using io::ffo::testing::hexOf;
using io::ffo::testing::parseBytes;
using io::ffo::testing::recordOf;

TEST(HttpResponse, TheRecordWritesStatusTextStatusAndHeadersAndReadsBackWhole) {
    HttpResponse written;
    written.statusText = "OK";
    written.statusCode = 302;
    written.headers.push_back({"LOCATION", "/Next"});

    const std::vector<uint8_t> record = recordOf(written);

    EXPECT_EQ(hexOf(record),
              "000000034F4B00"
              "0000012E"
              "00000001"
              "000000094C4F434154494F4E00"
              "000000062F4E65787400");
    // The stale header shows that parsing replaces the header list rather than adding to it: only
    // the one written pair is left.
    HttpResponse read;
    read.headers.push_back({"Old", "1"});
    // The whole record gives 2000 here, where every cut record in the next test gives 2014.
    ASSERT_EQ(parseBytes(read, record), 2000u);
    EXPECT_STREQ(read.statusText.c_str(), "OK");
    EXPECT_EQ(read.statusCode, 302);
    ASSERT_EQ(read.headers.size(), 1u);
    EXPECT_STREQ(read.headers.front().name.c_str(), "LOCATION");
    EXPECT_STREQ(read.headers.front().value.c_str(), "/Next");
}

TEST(HttpResponse, ACutRecordKeepsTheFieldsReadBeforeTheCut) {
    struct Case {
        const char* name;
        const char* hex;
        const char* statusText;
        int32_t statusCode;
        size_t headers;
    };
    // Every row starts from the same stale response. The first two rows keep "old" or 7 for the
    // field the cut falls in. The all-ones count leaves the stale header list, while a count
    // followed by a cut pair leaves the list empty.
    const Case cases[] = {
        {"cut inside the status text", "00000003 4F", "old", 7, 1},
        {"cut inside the status", "00000000 0000", "", 7, 1},
        {"a count of all ones", "00000001 00 000000C8 FFFFFFFF 00000000 00000000", "", 200, 1},
        {"cut inside the first pair", "00000001 00 000000C8 00000002 00000002 4100", "", 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response;
        response.statusText = "old";
        response.statusCode = 7;
        response.headers.push_back({"Old", "1"});

        EXPECT_EQ(parseBytes(response, bytesFromHex(c.hex)), 2014u);

        EXPECT_STREQ(response.statusText.c_str(), c.statusText);
        EXPECT_EQ(response.statusCode, c.statusCode);
        EXPECT_EQ(response.headers.size(), c.headers);
    }
}

}  // namespace
}  // namespace comm::http
