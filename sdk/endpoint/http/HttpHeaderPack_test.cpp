/*
 * Checks that a header pack gives back exactly the list it was made of (names, values, order,
 * repeats and secure flags) on every unpack, replacing whatever the target list held, and that a
 * default pack unpacks to no headers. Cases are written as PackedHeader vectors, turned into a
 * session-layer list by headerListOf and read back by packedHeadersOf, so a whole list compares
 * with one EXPECT_EQ.
 */
#include "endpoint/http/HttpHeaderPack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace endpoint::http {
namespace {

// A header's texts and secure flags, as the list holds them.
struct PackedHeader {
    std::string name;
    std::string value;
    bool nameSecure;
    bool valueSecure;

    // All four fields take part, so an unpack that drops or adds a secure flag fails the
    // comparison as surely as a changed text.
    bool operator==(const PackedHeader& other) const {
        return name == other.name && value == other.value && nameSecure == other.nameSecure &&
               valueSecure == other.valueSecure;
    }
};

std::vector<PackedHeader> packedHeadersOf(const comm::http::HttpHeaderList& list) {
    std::vector<PackedHeader> seen;
    for (const auto& header : list) {
        // Each text is copied by its getLength, so the comparison sees exactly the bytes the text
        // holds, an empty value included.
        seen.push_back({std::string(header.name.c_str(), header.name.getLength()),
                        std::string(header.value.c_str(), header.value.getLength()), header.name.isSecure(),
                        header.value.isSecure()});
    }
    return seen;
}

comm::http::HttpHeaderList headerListOf(const std::vector<PackedHeader>& headers) {
    comm::http::HttpHeaderList list;
    for (const PackedHeader& header : headers) {
        list.emplace_back();
        // Each assignment is checked, so a case whose text failed to convert shows up here rather
        // than as a mismatch after unpacking.
        EXPECT_EQ(list.back().name.assign(header.name.c_str()).getCode(), QDError::eNoError);
        EXPECT_EQ(list.back().value.assign(header.value.c_str()).getCode(), QDError::eNoError);
        list.back().name.setSecure(header.nameSecure);
        list.back().value.setSecure(header.valueSecure);
    }
    return list;
}

TEST(HttpHeaderPack, UnpacksTheListItWasMadeOfEveryTime) {
    const struct {
        const char* label;
        std::vector<PackedHeader> headers;
    } cases[] = {
        {"no headers", {}},
        {"one with an empty value", {{"X-Empty", "", false, false}}},
        {"repeated names in order, any case",
         {{"Set-Cookie", "a=1", false, false},
          {"content-type", "text/plain; charset=utf-8", false, false},
          {"Set-Cookie", "b=2", false, false}}},
        {"texts beyond ASCII", {{"X-Name", "gr\xC3\xBC\xC3\x9F dich", false, false}}},
        {"secure texts stay secure",
         {{"Authorization", "Bearer secret", false, true}, {"Key", "k", true, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The pack is made from a temporary list, so what unpack returns can come only from the
        // pack's own block.
        const HttpHeaderPack pack(headerListOf(c.headers));
        // A list to be replaced, not appended to.
        comm::http::HttpHeaderList unpacked = headerListOf({{"Old", "gone", false, false}});
        ASSERT_EQ(pack.unpack(unpacked), 2000u);
        EXPECT_EQ(packedHeadersOf(unpacked), c.headers);
        comm::http::HttpHeaderList again;
        // A second unpack into a fresh list shows that unpacking leaves the pack as it was.
        ASSERT_EQ(pack.unpack(again), 2000u);
        EXPECT_EQ(packedHeadersOf(again), c.headers);
    }
}

TEST(HttpHeaderPack, AnEmptyPackUnpacksToNoHeaders) {
    comm::http::HttpHeaderList unpacked = headerListOf({{"Old", "gone", false, false}});
    // A default pack holds no block and a count of 0, so unpack only clears the list.
    EXPECT_EQ(HttpHeaderPack().unpack(unpacked), 2000u);
    EXPECT_TRUE(unpacked.empty());
}

}  // namespace
}  // namespace endpoint::http
