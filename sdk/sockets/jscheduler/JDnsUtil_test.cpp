/*
 * Checks JDnsUtil's numeric tests, parsing, look-ups, NAT64 synthesis and host name, with name
 * look-ups answered by the fixture's scripted resolver rather than the name service. Each look-up
 * test scripts the resolver with answer() or fail() before the call, then reads the result code,
 * the start of the result text and the log capture's lines. calls(), lastHost() and
 * lastHintsWereNull() show whether and how the resolver was asked. texts() turns address lists
 * into strings so that matchers compare, and print, readable forms.
 */
#include "sockets/jscheduler/JDnsUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Each address goes through ipv4ToString, so expectations are written as dotted text and a
// mismatch prints readably.
std::vector<std::string> texts(const TIpv4List& list) {
    std::vector<std::string> result;
    for (IPV4 address : list) {
        result.emplace_back(JDnsUtil::ipv4ToString(address).c_str());
    }
    return result;
}

std::vector<std::string> texts(const TIpv6List& list) {
    std::vector<std::string> result;
    for (const IPV6& address : list) {
        result.emplace_back(JDnsUtil::ipv6ToString(address).c_str());
    }
    return result;
}

class JDnsUtilTest : public ::testing::Test {
protected:
    // If the capture did not attach, later checks of warning and info lines would see nothing, so
    // the test stops here.
    void SetUp() override { ASSERT_TRUE(log.attach()); }
    void TearDown() override { log.detach(); }

    std::vector<std::string> messagesAt(int32_t level) const { return log.messagesAt(level); }

    QDLogCapture log;
    JScriptedResolver resolver;
};

// The last case starts with a valid IPv4 address but has a suffix; it must answer no, so the whole
// text is tested, not a prefix.
TEST_F(JDnsUtilTest, NumericTestsAnswerYesOrNo) {
    const struct {
        const char* text;
        QDResultCode ipv4;
        QDResultCode ipv6;
        QDResultCode either;
    } cases[] = {
        {"192.0.2.1", QDStatus::eYes, QDStatus::eNo, QDStatus::eYes},
        {"2001:db8::1", QDStatus::eNo, QDStatus::eYes, QDStatus::eYes},
        {"example", QDStatus::eNo, QDStatus::eNo, QDStatus::eNo},
        {"192.0.2.1.example", QDStatus::eNo, QDStatus::eNo, QDStatus::eNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JDnsUtil::isIpv4Address(c.text).getCode(), c.ipv4);
        EXPECT_EQ(JDnsUtil::isIpv6Address(c.text).getCode(), c.ipv6);
        EXPECT_EQ(JDnsUtil::isIpAddress(c.text).getCode(), c.either);
        EXPECT_EQ(JDnsUtil::isIpAddress(QDString(c.text)).getCode(), c.either);
    }
    // None of the numeric tests may reach the resolver.
    EXPECT_EQ(resolver.calls(), 0);
}

// Null and empty texts both fail with eBadFormat and a location after the message, and each writes
// exactly one warning.
TEST_F(JDnsUtilTest, NumericTestOfAnEmptyTextFails) {
    const struct {
        const char* name;
        std::function<QDResult()> test;
        const char* text;
    } cases[] = {
        {"IPv4 of null", [] { return JDnsUtil::isIpv4Address(static_cast<const char*>(nullptr)); },
         "Empty name to check at "},
        {"IPv6 of empty", [] { return JDnsUtil::isIpv6Address(""); }, "Empty name to check at "},
        {"either", [] { return JDnsUtil::isIpAddress(""); }, "Empty name to check at "},
        {"either of a QDString", [] { return JDnsUtil::isIpAddress(QDString()); }, "Empty name to check at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is cleared per case, so each warning list holds only that case's warning.
        log.clear();
        const QDResult result = c.test();
        EXPECT_EQ(result.getCode(), QDError::eBadFormat);
        EXPECT_THAT(result.getText(), StartsWith(c.text));
        EXPECT_THAT(messagesAt(QDLogLevel::eWarning), ElementsAre("empty host name"));
    }
    // isIpAddress passes up the sub-test's failure, and passing it up adds an "Error returned at"
    // line to the text.
    EXPECT_THAT(JDnsUtil::isIpAddress(QDString()).getText(), HasSubstr("\n\tError returned at "));
}

TEST_F(JDnsUtilTest, ParsingGivesTheAddressOrSaysWhyNot) {
    // Starting from 1 shows that parsing overwrote the value.
    IPV4 ipv4 = 1;
    IPV6 ipv6{};
    ASSERT_EQ(JDnsUtil::parseIpv4Address("192.0.2.1", ipv4).getCode(), QDError::eNoError);
    ASSERT_EQ(JDnsUtil::parseIpv6Address(QDString("2001:db8::7"), ipv6).getCode(), QDError::eNoError);
    EXPECT_EQ(JDnsUtil::ipv4ToString(ipv4), QDString("192.0.2.1"));
    EXPECT_EQ(JDnsUtil::ipv6ToString(ipv6), QDString("2001:db8::7"));

    // Null or empty texts give eBadParameter; texts that are not numeric in the asked family give
    // eBadFormat, so an IPv4 text is no IPv6 address and "::1" is no IPv4 address.
    const struct {
        const char* name;
        std::function<QDResult()> parse;
        QDResultCode code;
        const char* text;
    } failures[] = {
        {"empty IPv4", [&] { return JDnsUtil::parseIpv4Address("", ipv4); }, QDError::eBadParameter,
         "Empty name to parse at "},
        {"null IPv6", [&] { return JDnsUtil::parseIpv6Address(static_cast<const char*>(nullptr), ipv6); },
         QDError::eBadParameter, "Empty name to parse at "},
        {"name as IPv4", [&] { return JDnsUtil::parseIpv4Address("example", ipv4); }, QDError::eBadFormat,
         "Not an IPv4 address at "},
        {"IPv4 as IPv6", [&] { return JDnsUtil::parseIpv6Address("192.0.2.1", ipv6); }, QDError::eBadFormat,
         "Not an IPv6 address at "},
        {"IPv6 as IPv4 from a QDString", [&] { return JDnsUtil::parseIpv4Address(QDString("::1"), ipv4); },
         QDError::eBadFormat, "Not an IPv4 address at "},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        const QDResult result = c.parse();
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_THAT(result.getText(), StartsWith(c.text));
    }
}

TEST_F(JDnsUtilTest, LiteralAddressesAnswerWithoutALookUp) {
    // Both lists start filled, to show that the look-up replaces their contents rather than
    // appending.
    TIpv4List ipv4{1, 2};
    TIpv6List ipv6{IPV6{}};

    ASSERT_EQ(JDnsUtil::ipFromString("127.0.0.1", ipv4, ipv6).getCode(), QDError::eNoError);
    EXPECT_THAT(texts(ipv4), ElementsAre("127.0.0.1"));
    EXPECT_THAT(ipv6, IsEmpty());

    ASSERT_EQ(JDnsUtil::ipFromString(QDString("::1"), ipv4, ipv6).getCode(), QDError::eNoError);
    EXPECT_THAT(ipv4, IsEmpty());
    EXPECT_THAT(texts(ipv6), ElementsAre("::1"));

    // Literals are answered without the resolver and without the "DNS lookup" info line.
    EXPECT_EQ(resolver.calls(), 0);
    EXPECT_THAT(messagesAt(QDLogLevel::eInfo), IsEmpty());
}

TEST_F(JDnsUtilTest, LookUpKeepsEachAddressOnceInTheResolversOrder) {
    resolver.answer({
        {AF_INET, "192.0.2.10", SOCK_STREAM},
        {AF_INET, "192.0.2.10", SOCK_DGRAM},
        {AF_INET, "192.0.2.10", SOCK_RAW},
        {AF_INET6, "2001:db8::10", SOCK_STREAM},
        {AF_INET6, "2001:db8::10", SOCK_DGRAM},
        {AF_INET, "192.0.2.9", SOCK_STREAM},
        {AF_INET, "192.0.2.8", SOCK_STREAM, 12},  // not the size of an IPv4 address: skipped
        {AF_UNIX, "", SOCK_STREAM},               // another family: skipped
        {AF_INET6, "2001:db8::9", SOCK_STREAM},
    });
    TIpv4List ipv4;
    TIpv6List ipv6;

    const QDResult result = JDnsUtil::ipFromString("host.test", ipv4, ipv6);

    EXPECT_EQ(result.getCode(), QDError::eNoError);
    EXPECT_THAT(texts(ipv4), ElementsAre("192.0.2.10", "192.0.2.9"));
    EXPECT_THAT(texts(ipv6), ElementsAre("2001:db8::10", "2001:db8::9"));
    EXPECT_EQ(resolver.lastHost(), "host.test");
    // With null hints the resolver may answer once per socket type, which is why duplicates must
    // be merged.
    EXPECT_TRUE(resolver.lastHintsWereNull());
    EXPECT_THAT(messagesAt(QDLogLevel::eInfo), ElementsAre("DNS lookup for \"host.test\""));
}

TEST_F(JDnsUtilTest, ResolverErrorsMapToResultCodes) {
    const struct {
        const char* name;
        int error;
        QDResultCode code;
    } cases[] = {
        {"EAI_AGAIN", EAI_AGAIN, QDError::eBusy},
        {"EAI_BADFLAGS", EAI_BADFLAGS, QDError::eBadParameter},
        {"EAI_FAMILY", EAI_FAMILY, QDError::eBadParameter},
        {"EAI_SOCKTYPE", EAI_SOCKTYPE, QDError::eBadParameter},
        {"EAI_MEMORY", EAI_MEMORY, QDError::eNoMemory},
        {"EAI_NONAME", EAI_NONAME, QDError::eNotFound},
        {"EAI_SERVICE", EAI_SERVICE, QDError::eNotFound},
        {"EAI_NODATA", EAI_NODATA, QDError::eNotFound},
        {"EAI_ADDRFAMILY", EAI_ADDRFAMILY, QDError::eNotFound},
        {"EAI_FAIL", EAI_FAIL, QDError::eUnexpected},
        {"EAI_OVERFLOW", EAI_OVERFLOW, QDError::eUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every listed resolver error maps to one result code, with the host quoted in the text.
        resolver.fail(c.error);
        TIpv4List ipv4;
        TIpv6List ipv6;
        const QDResult result = JDnsUtil::ipFromString("nowhere.test", ipv4, ipv6);
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_THAT(result.getText(), StartsWith("DNS resolution for \"nowhere.test\" failed at "));
        // Plain resolver errors add no line to the text; only EAI_SYSTEM does, as the next test
        // shows.
        EXPECT_THAT(result.getText(), Not(HasSubstr("\n")));
    }
}

TEST_F(JDnsUtilTest, SystemErrorOfTheResolverCarriesTheErrnoText) {
    // EAI_SYSTEM makes the cause the errno value, here EMFILE.
    resolver.fail(EAI_SYSTEM, EMFILE);
    TIpv4List ipv4;
    TIpv6List ipv6;

    const QDResult result = JDnsUtil::ipFromString("nowhere.test", ipv4, ipv6);

    EXPECT_EQ(result.getCode(), QDError::eUnexpected);
    EXPECT_THAT(result.getText(), StartsWith("DNS resolution for \"nowhere.test\" failed at "));
    // The bracketed number is the errno value of EMFILE, followed by its strerror text.
    EXPECT_THAT(result.getText(), HasSubstr("\n\tMethod \"getaddrinfo\" returned CRT error [24]. "));
    EXPECT_THAT(result.getText(), HasSubstr(std::strerror(EMFILE)));
}

TEST_F(JDnsUtilTest, AnswersWithoutAddressesOfTheWantedFamily) {
    TIpv4List ipv4;
    TIpv6List ipv6;
    // An answer with no entries at all is eUnknownHost, not success with empty lists.
    resolver.answer({});
    const QDResult none = JDnsUtil::ipFromString("empty.test", ipv4, ipv6);
    EXPECT_EQ(none.getCode(), QDNetworkError::eUnknownHost);
    EXPECT_THAT(none.getText(), StartsWith("No IP addresses found for \"empty.test\" at "));

    resolver.answer({{AF_INET6, "2001:db8::1"}});
    const QDResult noIpv4 = JDnsUtil::ipv4FromString("six.test", ipv4);
    EXPECT_EQ(noIpv4.getCode(), QDNetworkError::eUnknownHost);
    EXPECT_THAT(noIpv4.getText(), StartsWith("No IPv4 addresses found for \"six.test\" at "));
    IPV4 first4 = 7;
    // six.test has only an IPv6 address, so ipFromString succeeds; getFirstIpv4Address therefore
    // answers eNoError yet sets 0 in place of the 7.
    EXPECT_EQ(JDnsUtil::getFirstIpv4Address("six.test", first4).getCode(), QDError::eNoError);
    EXPECT_EQ(first4, 0u);
    ASSERT_EQ(JDnsUtil::ipv6FromString(QDString("six.test"), ipv6).getCode(), QDError::eNoError);
    EXPECT_THAT(texts(ipv6), ElementsAre("2001:db8::1"));

    resolver.answer({{AF_INET, "192.0.2.4"}});
    const QDResult noIpv6 = JDnsUtil::ipv6FromString(QDString("four.test"), ipv6);
    EXPECT_EQ(noIpv6.getCode(), QDNetworkError::eUnknownHost);
    EXPECT_THAT(noIpv6.getText(), StartsWith("No IPv6 addresses found for \"four.test\" at "));
    // Family-specific failures also carry a location line in their text.
    EXPECT_THAT(noIpv6.getText(), HasSubstr("\n\tError occurred at "));
    IPV6 first6{1};
    EXPECT_EQ(JDnsUtil::getFirstIpv6Address("four.test", first6).getCode(), QDError::eNoError);
    EXPECT_EQ(first6, IPV6{});
    IPV4 first4Again = 0;
    ASSERT_EQ(JDnsUtil::getFirstIpv4Address(QDString("four.test"), first4Again).getCode(), QDError::eNoError);
    EXPECT_EQ(JDnsUtil::ipv4ToString(first4Again), QDString("192.0.2.4"));
}

TEST_F(JDnsUtilTest, FailedLookUpGivesNoFirstAddress) {
    resolver.fail(EAI_NONAME);
    IPV4 first4 = 7;
    IPV6 first6{1};

    // The resolver's EAI_NONAME maps to eNotFound, which both calls pass up, and both outputs are
    // zeroed in place of 7 and {1}.
    EXPECT_EQ(JDnsUtil::getFirstIpv4Address("nowhere.test", first4).getCode(), QDError::eNotFound);
    EXPECT_EQ(JDnsUtil::getFirstIpv6Address("nowhere.test", first6).getCode(), QDError::eNotFound);
    EXPECT_EQ(first4, 0u);
    EXPECT_EQ(first6, IPV6{});
}

TEST_F(JDnsUtilTest, LookUpOfAnEmptyTextFailsWithoutText) {
    // The IPv4 list starts non-empty and must be cleared even though the call fails.
    TIpv4List ipv4{1};
    TIpv6List ipv6;

    const QDResult result = JDnsUtil::ipFromString("", ipv4, ipv6);

    EXPECT_EQ(result.getCode(), QDError::eBadParameter);
    EXPECT_STREQ(result.getText(), "");
    EXPECT_THAT(ipv4, IsEmpty());
    EXPECT_THAT(messagesAt(QDLogLevel::eWarning), ElementsAre("empty host name"));
    EXPECT_EQ(resolver.calls(), 0);
}

TEST_F(JDnsUtilTest, Nat64AddressOfADocumentationAddress) {
    IPV4 address = 0;
    ASSERT_EQ(JDnsUtil::parseIpv4Address("192.0.2.1", address).getCode(), QDError::eNoError);

    const IPV6 synthesized = JDnsUtil::synthesizeNat64Address(address);

    EXPECT_EQ(synthesized, (IPV6{0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 2, 1}));
    EXPECT_EQ(JDnsUtil::ipv6ToString(synthesized), QDString("64:ff9b::c000:201"));
}

TEST_F(JDnsUtilTest, HostNameIsTheSystemsName) {
    char expected[1024] = {};
    // Passing one byte less than the buffer keeps the last byte zero, so the expected name is
    // always terminated.
    ASSERT_EQ(gethostname(expected, sizeof(expected) - 1), 0);
    // The stale value shows that the call replaces the name.
    QDString name("stale");

    ASSERT_EQ(JDnsUtil::getHostName(name).getCode(), QDError::eNoError);

    EXPECT_EQ(name, QDString(expected));
}

}  // namespace
}  // namespace sockets::jscheduler
