/*
 * Checks ConnectionSpec's record byte for byte against hand-built expectations, its round trip
 * through parse, and what parse leaves behind when the record is cut short. It also covers write
 * failures and the text helpers. Expected records are assembled with u32 and the + operator below,
 * so each field's bytes can be read off in layout order. The sample spec and the record helpers
 * come from the testing headers.
 */
#include "sockets/jinet/connect/ConnectionSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jinet/connect/testing/JSampleSpec.h"
#include "sockets/jinet/connect/testing/JSpecRecords.h"

namespace sockets::jinet {
namespace {

using testing::ipv4;
using testing::ipv6;
using testing::parseRecord;
using testing::recordOf;
using testing::sampleConnectionSpec;
using Bytes = std::vector<uint8_t>;

// Big-endian, the order the record uses for every integer.
Bytes u32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Takes the left side by value, so a chained sum builds a new vector without touching its
// operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ConnectionSpec, TheDefaultRecordIs78Bytes) {
    // Each empty string costs its 4-byte length of 1 plus its zero byte, so N = M = 1 and the size
    // is 76 + 1 + 1 = 78. The default protocol shows up as 0xFFFFFFFF.
    const Bytes expected = u32(0) + u32(0xFFFFFFFF) + Bytes{0, 0, 0, 0} + u32(1) + Bytes{0} + u32(0) +
                           Bytes(16, 0) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0) + u32(0) +
                           u32(1) + Bytes{0} + u32(0) + u32(0);
    ASSERT_EQ(expected.size(), 78u);
    EXPECT_EQ(recordOf(ConnectionSpec()), expected);
}

TEST(ConnectionSpec, TheRecordLaysOutEveryFieldInItsOrder) {
    ConnectionSpec spec = sampleConnectionSpec();
    spec.proxyHost = "proxy";  // N = 6
    spec.proxyIpv4 = ipv4("192.168.0.1");
    spec.authInfo.scheme = 1;
    spec.authInfo.challenge = QDString('c', 300);  // M = 301

    const Bytes record = recordOf(spec);

    const Bytes expected = u32(2) + u32(3) + Bytes{0x01, 0xBB, 0x1F, 0x90} + u32(6) +
                           Bytes{'p', 'r', 'o', 'x', 'y', 0} + Bytes{0x01, 0x00, 0xA8, 0xC0} +
                           Bytes(spec.proxyIpv6.begin(), spec.proxyIpv6.end()) + u32(1) + u32(203) +
                           u32(0x1040) + u32(0x2) + u32(407) + u32(1) + u32(2) + u32(301) + Bytes(300, 'c') +
                           Bytes{0} + u32(0xDEADBEEF) + u32(3) + u32(1) + u32(0xFFFFFFFF) + u32(7);
    // 76 fixed bytes, N = 6, M = 301 and three opaque values of 4 bytes each.
    ASSERT_EQ(record.size(), 76u + 6 + 301 + 4 * 3);
    EXPECT_EQ(record, expected);
}

TEST(ConnectionSpec, ARecordReadsBackIntoEveryFieldButTheAddressFlags) {
    for (const ConnectionSpec& written : {ConnectionSpec(), sampleConnectionSpec()}) {
        ConnectionSpec read;
        // Starts with flags and stale opaque values set, so the checks below show that parse keeps
        // the flags and replaces the list.
        read.addressFlags = 1;
        read.opaqueValues = {9, 9, 9, 9};
        const Bytes record = recordOf(written);
        size_t consumed = 0;

        ASSERT_EQ(parseRecord(read, record, &consumed), 2000u);

        EXPECT_EQ(consumed, record.size());
        EXPECT_EQ(read.addressFlags, 1u);
        read.addressFlags = written.addressFlags;
        // Writing the parsed spec again must give the same bytes, which compares every recorded
        // field at once.
        EXPECT_EQ(recordOf(read), record);
        EXPECT_EQ(read.proxyIpv4, written.proxyIpv4);
        EXPECT_EQ(read.opaqueValues, written.opaqueValues);
    }
}

TEST(ConnectionSpec, ACutRecordKeepsWhatWasReadAndTheRestAsItWas) {
    const ConnectionSpec written = sampleConnectionSpec();
    const Bytes record = recordOf(written);
    // 16 bytes of fixed fields, including the host's length, then the host and its zero byte.
    const size_t hostEnd = 16 + written.proxyHost.getLength() + 1;
    // The 36 bytes between are IPv4 4, IPv6 16, proxy kind 4, rank 4 and the two flag words 8.
    const size_t authStart = hostEnd + 36;

    // Cut right after the proxy host: type, protocol, ports and host are the record's already.
    ConnectionSpec afterHost;
    // Set beforehand so that the check below shows the unread IPv4 kept its old value.
    afterHost.proxyIpv4 = ipv4("10.9.9.9");
    EXPECT_EQ(parseRecord(afterHost, Bytes(record.begin(), record.begin() + hostEnd)), 2014u);
    EXPECT_EQ(afterHost.type, 2u);
    EXPECT_EQ(afterHost.protocol, 3u);
    EXPECT_EQ(afterHost.port, 443u);
    EXPECT_EQ(afterHost.proxyPort, 8080u);
    EXPECT_STREQ(afterHost.proxyHost.c_str(), "proxy.example.com");
    EXPECT_EQ(afterHost.proxyIpv4, ipv4("10.9.9.9"));
    EXPECT_EQ(afterHost.proxyKind, 0u);

    // Cut inside the auth record: the flags are read, the auth info stays whole as it was.
    ConnectionSpec insideAuth;
    insideAuth.authInfo.status = 401;
    insideAuth.authInfo.challenge = "earlier";
    EXPECT_EQ(parseRecord(insideAuth, Bytes(record.begin(), record.begin() + authStart + 20)), 2014u);
    EXPECT_EQ(insideAuth.detectionFlags, JDetectionFlags(0x1040, 0x2));
    EXPECT_EQ(insideAuth.authInfo.status, 401u);
    EXPECT_STREQ(insideAuth.authInfo.challenge.c_str(), "earlier");

    // K = 3 with only two values: the two stay in the list.
    ConnectionSpec shortList;
    // Dropping the last 4 bytes removes the sample's third opaque value, 7, leaving the first two.
    EXPECT_EQ(parseRecord(shortList, Bytes(record.begin(), record.end() - 4)), 2014u);
    EXPECT_EQ(shortList.opaqueValues, (std::vector<uint32_t>{1, 0xFFFFFFFF}));
    EXPECT_EQ(shortList.opaqueValue, 0xDEADBEEFu);
}

TEST(ConnectionSpec, AHugeCountInAShortRecordReservesNothingAndFails) {
    Bytes record = recordOf(ConnectionSpec());
    // Replaces the default record's K of 0 with K = 0xFFFFFFFF followed by a single value. parse
    // stores 5, then fails on the next read without having reserved room for the count.
    record.resize(record.size() - 4);
    record = record + u32(0xFFFFFFFF) + u32(5);
    ConnectionSpec read;
    EXPECT_EQ(parseRecord(read, record), 2014u);
    EXPECT_EQ(read.opaqueValues, std::vector<uint32_t>{5});
}

TEST(ConnectionSpec, WritingFailsWithoutABlockOrPastTheLimit) {
    QDMemWriter none;
    // A writer with no block fails on its first write.
    EXPECT_EQ(sampleConnectionSpec().serialize(none).getCode(), 2007u);

    QDMemBlock block;
    // Every record is at least 78 bytes, so a writer limited to 40 fails partway through.
    QDMemWriter limited(block, 0, 40);
    EXPECT_EQ(sampleConnectionSpec().serialize(limited).getCode(), 2014u);
}

TEST(ConnectionSpec, TextHelpers) {
    const struct {
        uint32_t value;
        const char* type;
        const char* kind;
        const char* label;
    } cases[] = {
        {0, "Unknown", "None", "None"},
        {1, "Direct", "HTTP", "PROXY"},
        {2, "via HTTP proxy", "SOCKS", "SOCKS"},
        {3, "Unknown", "None", "None"},
        {4, "via SOCKS proxy", "None", "None"},
        {8, "via transparent HTTP proxy", "None", "None"},
        {32, "SSL", "None", "None"},
    };
    // Each value is used as type and proxy kind at once. 3 is neither a type nor a kind, which
    // shows that the helpers match whole values and not bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ConnectionSpec spec;
        spec.type = c.value;
        spec.proxyKind = c.value;
        EXPECT_STREQ(getConnectionTypeText(c.value), c.type);
        EXPECT_STREQ(spec.getTypeText(), c.type);
        EXPECT_STREQ(getProxyKindText(c.value), c.kind);
        EXPECT_STREQ(spec.getProxyKindText(), c.kind);
        EXPECT_STREQ(getProxyKindLabel(c.value), c.label);
    }
}

TEST(ConnectionSpec, ProxyAddressTextFollowsTheIpv6Flag) {
    const struct {
        const char* host;
        uint32_t flags;
        const char* text;
    } cases[] = {
        {"", 0, "10.1.2.3"},
        {"", 2, "[2001:db8::7]"},
        {"", 1, "10.1.2.3"},
        {"proxy", 0, "proxy<10.1.2.3>"},
        {"proxy", 3, "proxy<2001:db8::7>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConnectionSpec spec = sampleConnectionSpec();
        spec.proxyHost = c.host;
        // Flag values 2 and 3 carry the IPv6 bit and 1 does not, so 1 still gives the IPv4 text.
        spec.addressFlags = c.flags;
        EXPECT_STREQ(spec.getProxyAddressText().c_str(), c.text);
    }
}

}  // namespace
}  // namespace sockets::jinet
