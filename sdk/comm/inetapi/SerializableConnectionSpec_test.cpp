/*
 * Tests the record format and the factory. sampleSpec and kSampleRecord pair a spec with its
 * expected bytes, and the helpers recordOf and parseBytes run serialize and parse over them. The
 * tests check the layout, the secure block, a round trip, records cut short and an oversized
 * string count. connectionSpec builds core specs of a chosen protocol to check which fields the
 * factory copies and which protocols it refuses.
 */
#include "comm/inetapi/SerializableConnectionSpec.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/inetapi/SerializableConnSpecFactory.h"
#include "comm/io/ffo/testing/RecordHex.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace InetAPI {
namespace {

using comm::io::ffo::testing::bytesFromHex;
using comm::io::ffo::testing::hexOf;
using comm::io::ffo::testing::parseBytes;
using comm::io::ffo::testing::recordOf;

// An SSL connection through an NTLM-authenticating proxy at 10.1.2.3:8080 named "px".
SerializableConnectionSpec sampleSpec() {
    SerializableConnectionSpec spec;
    spec.connectionType = 0x00010020;  // only the low 16 bits travel
    spec.targetPort = 443;
    spec.proxyPort = 8080;
    spec.proxyHost = "px";
    spec.proxyIpv4 = 0x0A010203;
    spec.proxyIpv6[0] = 0xFE;
    spec.proxyIpv6[15] = 0x01;
    // The value 3 sets both documented ipFlags bits, 1 for IPv4 and 2 for IPv6.
    spec.ipFlags = 3;
    spec.authStatus = 407;
    spec.authScheme = 3;
    spec.credentialKind = 2;
    (void)spec.credentials[0].assign("CORP");
    (void)spec.credentials[1].assign("ann");
    (void)spec.credentials[2].assign("pw");
    return spec;
}

// The record of sampleSpec, field by field.
const char kSampleRecord[] =
    "0020 01BB 1F90 00000003 707800 0A010203 FE000000000000000000000000000001 00000003"
    " 0197 0003 0002 00000005 434F525000 00000004 616E6E00 00000003 707700";

// The texts are turned into std::string so the vectors compare by content and gtest can print
// them.
std::vector<std::string> textsOf(const SerializableConnectionSpec& spec) {
    return {spec.credentials[0].c_str(), spec.credentials[1].c_str(), spec.credentials[2].c_str()};
}

// The record's layout, with the values the spec's 16-bit fields keep and empty texts written as a
// count of 1 and a zero byte.
TEST(SerializableConnectionSpecTest, WritesTheRecordLayout) {
    // Hex renderings are compared, so a failure prints both records in the same readable form.
    EXPECT_EQ(hexOf(recordOf(sampleSpec())), hexOf(bytesFromHex(kSampleRecord)));

    // This spec is default except for the type. Each empty text becomes a count of 1 followed by
    // the zero byte, and the all-zero IPv6 address still takes its 16 bytes.
    SerializableConnectionSpec plain;
    plain.connectionType = 32;
    EXPECT_EQ(hexOf(recordOf(plain)),
              "0020"
              "0000"
              "0000"
              "0000000100"
              "00000000"
              "00000000000000000000000000000000"
              "00000000"
              "0000"
              "0000"
              "0000"
              "0000000100"
              "0000000100"
              "0000000100");
}

// The block that receives the credentials is made secure, and a writer without a block or past
// its limit fails with the writer's code.
TEST(SerializableConnectionSpecTest, WritesIntoASecureBlockOrFails) {
    const SerializableConnectionSpec spec = sampleSpec();
    QDMemBlock block;
    QDMemWriter writer(block);
    EXPECT_EQ(spec.serialize(writer), 2000u);
    // The block must be secure because writeFields marks it before writing any field.
    EXPECT_TRUE(block.isSecure());

    // A default writer has no block, so the first write fails with 2007.
    QDMemWriter noBlock;
    EXPECT_EQ(spec.serialize(noBlock), 2007u);
    QDMemBlock small;
    QDMemWriter limited(small, 0, 10);
    // The sample record needs more bytes than this writer allows, so a later write fails with
    // 2014.
    EXPECT_EQ(spec.serialize(limited), 2014u);
}

// A round trip gives every field back, the credentials still secure.
TEST(SerializableConnectionSpecTest, ParsesWhatItWrites) {
    SerializableConnectionSpec read;
    size_t consumed = 0;
    const std::vector<uint8_t> record = bytesFromHex(kSampleRecord);
    ASSERT_EQ(parseBytes(read, record, &consumed), 2000u);
    // The whole record must be consumed: 43 bytes of fixed fields and host, then 9, 8 and 7 bytes
    // for CORP, ann and pw, 67 in all.
    EXPECT_EQ(consumed, record.size());
    // Only 0x20 survives from sampleSpec's 0x00010020, because the type travels in 16 bits.
    EXPECT_EQ(read.connectionType, 0x20u);
    EXPECT_EQ(read.targetPort, 443u);
    EXPECT_EQ(read.proxyPort, 8080u);
    EXPECT_STREQ(read.proxyHost.c_str(), "px");
    EXPECT_EQ(read.proxyIpv4, 0x0A010203u);
    EXPECT_EQ(read.proxyIpv6, sampleSpec().proxyIpv6);
    EXPECT_EQ(read.ipFlags, 3u);
    EXPECT_EQ(read.authStatus, 407u);
    EXPECT_EQ(read.authScheme, 3u);
    EXPECT_EQ(read.credentialKind, 2u);
    EXPECT_EQ(textsOf(read), (std::vector<std::string>{"CORP", "ann", "pw"}));
    for (const QDString& text : read.credentials) {
        EXPECT_TRUE(text.isSecure());
    }
    // Writing the parsed spec again must reproduce the record byte for byte.
    EXPECT_EQ(hexOf(recordOf(read)), hexOf(record));
}

// A record that ends early fails with 2014 and keeps the fields read before the cut; a string
// count beyond the bytes left fails the same way.
TEST(SerializableConnectionSpecTest, ACutRecordFailsWithTheFieldsReadSoFar) {
    const std::vector<uint8_t> record = bytesFromHex(kSampleRecord);
    // Each case cuts the record to length bytes. It lists what four sampled fields must hold
    // afterwards: their values if read before the cut, their defaults if not.
    const struct {
        const char* cut;
        size_t length;
        uint32_t targetPort;
        const char* proxyHost;
        uint32_t ipFlags;
        const char* firstCredential;
    } cases[] = {
        {"nothing", 0, 0, "", 0, ""},
        {"inside the target port", 3, 0, "", 0, ""},
        {"inside the proxy host", 12, 443, "", 0, ""},
        {"inside the IPv6 bytes", 25, 443, "px", 0, ""},
        {"inside the auth scheme", 40, 443, "px", 3, ""},
        {"before the credentials", 43, 443, "px", 3, ""},
        {"inside the second credential", 56, 443, "px", 3, "CORP"},
        {"inside the last credential", record.size() - 1, 443, "px", 3, "CORP"},
    };
    // From the layout, the byte offsets are: type 0-1, targetPort 2-3, proxyPort 4-5, host count
    // 6-9, px and its zero 10-12, IPv4 13-16, IPv6 17-32, ipFlags 33-36, the auth fields 37-42,
    // first credential 43-51, second count 52-55. So a cut at 3 falls inside targetPort, 12 inside
    // the host bytes, 40 inside authScheme, 43 before the first count and 56 just after the second
    // count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        SerializableConnectionSpec read;
        // Copying only the first length bytes gives the reader a record that simply ends there.
        EXPECT_EQ(parseBytes(read, std::vector<uint8_t>(record.begin(), record.begin() + c.length)), 2014u);
        EXPECT_EQ(read.targetPort, c.targetPort);
        EXPECT_STREQ(read.proxyHost.c_str(), c.proxyHost);
        EXPECT_EQ(read.ipFlags, c.ipFlags);
        EXPECT_STREQ(read.credentials[0].c_str(), c.firstCredential);
    }

    SerializableConnectionSpec oversized;
    // The host's count claims far more bytes than the two that follow, so the string read fails
    // with 2014.
    EXPECT_EQ(parseBytes(oversized, bytesFromHex("0020 01BB 1F90 FFFFFFF0 7078")), 2014u);
    // targetPort was read before the host, so it keeps its value.
    EXPECT_EQ(oversized.targetPort, 443u);
    SerializableConnectionSpec noBlock;
    QDMemReader empty;
    // A reader without a block reads as empty, so the very first field fails.
    EXPECT_EQ(noBlock.parse(empty), 2014u);
}

// Builds a core spec whose proxyKind, rank and challenge have no field in the copy. Only the
// carried fields are compared, and protocol decides whether the factory accepts the spec.
sockets::jinet::ConnectionSpecPtr connectionSpec(uint32_t protocol) {
    auto spec = std::make_shared<sockets::jinet::ConnectionSpec>();
    spec->type = sockets::jinet::eConnectionHttpProxy;
    spec->protocol = protocol;
    spec->port = 443;
    spec->proxyPort = 3128;
    spec->proxyHost = "proxy.test";
    // htonl gives the network-order value the core spec holds, and the copy keeps it unchanged.
    spec->proxyIpv4 = htonl(0x7F000001);
    spec->proxyIpv6[15] = 1;
    spec->addressFlags = sockets::jinet::eAddressIpv6;
    spec->proxyKind = sockets::jinet::eProxyHttp;
    spec->rank = 9;
    spec->authInfo.status = 407;
    spec->authInfo.scheme = sockets::jinet::eAuthBasic;
    spec->authInfo.credentialKind = 1;
    spec->authInfo.challenge = "Basic realm=\"r\"";
    return spec;
}

// A JEDI spec is copied with its credentials as secure texts; other protocols are refused with
// 2025 and leave the out pointer alone.
TEST(SerializableConnSpecFactoryTest, CopiesJediSpecsOnly) {
    sockets::jinet::JCredentials credentials;
    ASSERT_EQ(credentials.setDomain("CORP").getCode(), 2000u);
    ASSERT_EQ(credentials.setUser("ann").getCode(), 2000u);
    ASSERT_EQ(credentials.setPassword("pw").getCode(), 2000u);

    ISerializableConnectionSpecPtr out;
    ASSERT_EQ(
        SerializableConnSpecFactory::create(connectionSpec(sockets::jinet::eProtocolJedi), credentials, out)
            .getCode(),
        2000u);
    const auto copy = std::dynamic_pointer_cast<SerializableConnectionSpec>(out);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->connectionType, static_cast<uint32_t>(sockets::jinet::eConnectionHttpProxy));
    EXPECT_EQ(copy->targetPort, 443u);
    EXPECT_EQ(copy->proxyPort, 3128u);
    EXPECT_STREQ(copy->proxyHost.c_str(), "proxy.test");
    EXPECT_EQ(copy->proxyIpv4, htonl(0x7F000001));
    EXPECT_EQ(copy->proxyIpv6[15], 1u);
    EXPECT_EQ(copy->ipFlags, static_cast<uint32_t>(sockets::jinet::eAddressIpv6));
    EXPECT_EQ(copy->authStatus, 407u);
    EXPECT_EQ(copy->authScheme, static_cast<uint32_t>(sockets::jinet::eAuthBasic));
    EXPECT_EQ(copy->credentialKind, 1u);
    EXPECT_EQ(textsOf(*copy), (std::vector<std::string>{"CORP", "ann", "pw"}));
    for (const QDString& text : copy->credentials) {
        EXPECT_TRUE(text.isSecure());
    }

    // Each of these protocols is refused even though the rest of the spec is identical.
    for (const uint32_t protocol :
         {sockets::jinet::eProtocolHttp, sockets::jinet::eProtocolUdp, sockets::jinet::eProtocolHttps}) {
        SCOPED_TRACE(protocol);
        // The pointer starts at the earlier copy, so the test can see that a refusal neither
        // resets nor replaces it.
        ISerializableConnectionSpecPtr untouched = copy;
        const QDResult refused =
            SerializableConnSpecFactory::create(connectionSpec(protocol), credentials, untouched);
        EXPECT_EQ(refused.getCode(), 2025u);
        // A 2025 result comes from QD_ERROR_RETURNED, and its text must begin with "Error returned
        // at ".
        EXPECT_EQ(std::string(refused.getText()).rfind("Error returned at ", 0), 0u) << refused.getText();
        EXPECT_EQ(untouched, copy);
    }
}

}  // namespace
}  // namespace InetAPI
