/*
 * Tests the spec conversions in both directions. Coming from the public spec, each unknown type,
 * protocol, proxy kind, rank and auth value is cut down to a known value while the rest is kept. A
 * round trip gives back the sample. Going to the public spec, the proxy fields are copied only
 * when a proxy kind is set. Further tests cover TCP selection and what a persisted spec takes from
 * a connection spec.
 */
#include "sockets/jinet/connect/JConnectionSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jinet/connect/testing/JSampleSpec.h"
#include "sockets/jinet/connect/testing/JSpecRecords.h"

namespace sockets::jinet {
namespace {

using testing::ipv4;
using testing::ipv6;
using testing::recordOf;

// The sample without the opaque fields, which no conversion carries.
ConnectionSpec publicSpec() {
    ConnectionSpec spec = testing::sampleConnectionSpec();
    // No conversion carries the opaque fields, so they are cleared here; otherwise the round-trip
    // comparison could not match.
    spec.opaqueValue = 0;
    spec.opaqueValues.clear();
    return spec;
}

TEST(JConnectionSpec, FromThePublicSpecKeepsOnlyKnownValues) {
    // Each case changes one field of the sample and checks only what that field becomes, so every
    // filter is tested on its own.
    const struct {
        const char* what;
        void (*change)(ConnectionSpec&);
        void (*check)(const JConnectionSpec&);
    } cases[] = {
        {"type 3", [](ConnectionSpec& s) { s.type = 3; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.type, 0u); }},
        {"type 16", [](ConnectionSpec& s) { s.type = 16; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.type, 0u); }},
        {"type 8", [](ConnectionSpec& s) { s.type = 8; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.type, 8u); }},
        {"type 32", [](ConnectionSpec& s) { s.type = 32; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.type, 32u); }},
        {"protocol 7", [](ConnectionSpec& s) { s.protocol = 7; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.protocol, 0xFFFFFFFFu); }},
        {"protocol 0", [](ConnectionSpec& s) { s.protocol = 0; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.protocol, 0u); }},
        {"proxy kind 5", [](ConnectionSpec& s) { s.proxyKind = 5; },
         [](const JConnectionSpec& j) {
             // The unknown kind drops to 0, but the proxy's host name stays on this side.
             EXPECT_EQ(j.proxy.kind, 0u);
             EXPECT_STREQ(j.proxy.hostName.c_str(), "proxy.example.com");
         }},
        {"rank 0x80000000", [](ConnectionSpec& s) { s.rank = 0x80000000; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.rank.level, 0u); }},
        {"rank 0x7FFFFFFF", [](ConnectionSpec& s) { s.rank = 0x7FFFFFFF; },
         [](const JConnectionSpec& j) { EXPECT_EQ(j.rank.level, 0x7FFFFFFFu); }},
        {"no address flags", [](ConnectionSpec& s) { s.addressFlags = 0; },
         [](const JConnectionSpec& j) { EXPECT_FALSE(j.resolveByName || j.ipv6); }},
        {"IPv6 flag only", [](ConnectionSpec& s) { s.addressFlags = 2; },
         [](const JConnectionSpec& j) { EXPECT_TRUE(!j.resolveByName && j.ipv6); }},
        {"unknown auth values",
         [](ConnectionSpec& s) {
             s.authInfo.status = 200;
             s.authInfo.scheme = 6;
             s.authInfo.credentialKind = 3;
         },
         [](const JConnectionSpec& j) {
             // Each unknown auth value becomes 0, while the challenge text is kept.
             EXPECT_EQ(j.authInfo.status, 0u);
             EXPECT_EQ(j.authInfo.scheme, 0u);
             EXPECT_EQ(j.authInfo.credentialKind, 0u);
             EXPECT_STREQ(j.authInfo.challenge.c_str(), "NTLM");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionSpec spec = publicSpec();
        c.change(spec);
        c.check(JConnectionSpec(spec));
    }

    // The unchanged sample keeps every value; rank count starts at 0 and the source becomes 1
    // (Manual).
    const JConnectionSpec plain(publicSpec());
    EXPECT_EQ(plain.type, 2u);
    EXPECT_EQ(plain.protocol, 3u);
    EXPECT_EQ(plain.port, 443u);
    EXPECT_TRUE(plain.resolveByName && plain.ipv6);
    EXPECT_TRUE(plain.proxy == JProxyDescriptor(1, QDString("proxy.example.com"), ipv4("10.1.2.3"),
                                                ipv6("2001:db8::7"), 8080));
    EXPECT_EQ(plain.rank.level, 203u);
    EXPECT_EQ(plain.rank.count, 0u);
    EXPECT_EQ(plain.detectionFlags, JDetectionFlags(0x1040, 0x2));
    EXPECT_TRUE(plain.authInfo == publicSpec().authInfo);
    EXPECT_EQ(plain.source, 1u);
}

TEST(JConnectionSpec, ToThePublicSpecAndBack) {
    const ConnectionSpec original = publicSpec();
    const ConnectionSpecPtr back = JConnectionSpec(original).toConnectionSpec();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(recordOf(*back), recordOf(original));
    // The address flags are compared as well as the record.
    EXPECT_EQ(back->addressFlags, original.addressFlags);
}

TEST(JConnectionSpec, ToThePublicSpecNormalisesAndCopiesAProxyOnlyWhenThereIsOne) {
    JConnectionSpec spec;
    spec.type = 16;
    spec.protocol = 4;
    spec.port = 80;
    spec.resolveByName = true;
    // Kind 0 means no proxy, even though host, addresses and port are filled in.
    spec.proxy = JProxyDescriptor(0, QDString("ignored"), ipv4("10.0.0.1"), ipv6("::1"), 8080);
    // The rank that goes out is whatever value this sum reports, 202.
    spec.rank = JSpecRank(200) + JSpecRank(100);
    spec.authInfo.status = 401;
    spec.authInfo.scheme = 9;
    spec.authInfo.credentialKind = 1;

    // Type 16 becomes 0, protocol 4 becomes none and scheme 9 becomes 0, while status 401 and
    // credential kind 1 are kept; resolveByName alone gives address flags 1.
    ConnectionSpecPtr out = spec.toConnectionSpec();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type, 0u);
    EXPECT_EQ(out->protocol, 0xFFFFFFFFu);
    EXPECT_EQ(out->port, 80u);
    EXPECT_EQ(out->addressFlags, 1u);
    EXPECT_EQ(out->proxyKind, 0u);
    EXPECT_STREQ(out->proxyHost.c_str(), "");
    EXPECT_EQ(out->proxyIpv4, 0u);
    EXPECT_EQ(out->proxyIpv6, jscheduler::IPV6{});
    EXPECT_EQ(out->proxyPort, 0u);
    EXPECT_EQ(out->rank, 202u);
    EXPECT_EQ(out->authInfo.status, 401u);
    EXPECT_EQ(out->authInfo.scheme, 0u);
    EXPECT_EQ(out->authInfo.credentialKind, 1u);
    EXPECT_EQ(out->opaqueValue, 0u);
    EXPECT_TRUE(out->opaqueValues.empty());

    // An unknown kind still carries its proxy's place, under kind 0.
    spec.proxy.kind = 7;
    out = spec.toConnectionSpec();
    EXPECT_EQ(out->proxyKind, 0u);
    EXPECT_STREQ(out->proxyHost.c_str(), "ignored");
    EXPECT_EQ(out->proxyPort, 8080u);
}

TEST(JConnectionSpec, IsTcpUnlessUdp) {
    JConnectionSpec spec;
    // Every protocol except UDP counts as TCP, including 0xFFFFFFFF (none).
    for (const uint32_t protocol : {0u, 1u, 3u, 0xFFFFFFFFu}) {
        spec.protocol = protocol;
        EXPECT_TRUE(spec.isTcp()) << protocol;
    }
    // 2 is UDP, the one protocol that picks the non-TCP creator.
    spec.protocol = 2;
    EXPECT_FALSE(spec.isTcp());
}

// A default persisted spec has protocol none and an empty proxy entry. One made from a connection
// spec keeps type, protocol, port and source, takes the address flags of the changed spec (2 once
// resolveByName is off), keeps only kind, host and port of the proxy, and shows the two detection
// values 0x1040 and 0x2 together as 0x1042.
TEST(JPersistSpec, TakesTheSpecsValuesItsProxyEntryAndItsFlagMask) {
    const JPersistSpec empty;
    EXPECT_EQ(empty.protocol, 0xFFFFFFFFu);
    EXPECT_TRUE(empty.proxy == JProxyHostPort());

    JConnectionSpec spec(publicSpec());
    spec.source = 4;
    spec.resolveByName = false;
    const JPersistSpec persisted(spec);
    EXPECT_EQ(persisted.type, 2u);
    EXPECT_EQ(persisted.protocol, 3u);
    EXPECT_EQ(persisted.port, 443u);
    EXPECT_EQ(persisted.addressFlags, 2u);
    EXPECT_TRUE(persisted.proxy == JProxyHostPort(1, QDString("proxy.example.com"), 8080));
    EXPECT_EQ(persisted.detectionMask, 0x1042u);
    EXPECT_EQ(persisted.source, 4u);

    // Without a host name, the proxy entry falls back to the proxy's IPv4 address written as text.
    spec.proxy.hostName = "";
    EXPECT_TRUE(JPersistSpec(spec).proxy == JProxyHostPort(1, QDString("10.1.2.3"), 8080));
}

}  // namespace
}  // namespace sockets::jinet
