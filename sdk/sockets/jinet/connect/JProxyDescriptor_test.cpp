/*
 * Table tests of JProxyDescriptor: the cases of matches, the field order of < and ==, the log and
 * id texts, complete, and construction from a JProxyHostPort.
 */
#include "sockets/jinet/connect/JProxyDescriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"

namespace sockets::jinet {
namespace {

using testing::ipv4;
using testing::ipv6;

JProxyDescriptor proxy(uint32_t kind, const char* host, const char* v4, const char* v6, uint16_t port) {
    return JProxyDescriptor(kind, QDString(host), ipv4(v4), ipv6(v6), port);
}

// The rows test each branch of matches in turn: kind and port, a target with nothing, a name here,
// then IPv4 here, then IPv6 here.
TEST(JProxyDescriptor, Matches) {
    const struct {
        const char* what;
        JProxyDescriptor self;
        JProxyDescriptor target;
        bool matches;
    } cases[] = {
        {"names differing in case", proxy(1, "Proxy.Example.COM", "", "", 8080),
         proxy(1, "proxy.example.com", "10.0.0.1", "", 8080), true},
        {"other name", proxy(1, "proxy.example.com", "", "", 8080),
         proxy(1, "other.example.com", "", "", 8080), false},
        {"name against an address only", proxy(1, "proxy.example.com", "10.0.0.1", "", 8080),
         proxy(1, "", "10.0.0.1", "", 8080), false},
        {"other kind", proxy(1, "proxy", "", "", 8080), proxy(2, "proxy", "", "", 8080), false},
        {"other port", proxy(1, "proxy", "", "", 8080), proxy(1, "proxy", "", "", 3128), false},
        {"nothing set matches a named target", proxy(1, "", "", "", 8080), proxy(1, "proxy", "", "", 8080),
         true},
        {"nothing set matches an addressed target", proxy(2, "", "", "", 1080), proxy(2, "", "", "::1", 1080),
         true},
        {"a target with neither never matches", proxy(1, "", "", "", 8080), proxy(1, "", "", "", 8080),
         false},
        {"same IPv4", proxy(1, "", "10.0.0.1", "", 8080), proxy(1, "", "10.0.0.1", "", 8080), true},
        {"other IPv4", proxy(1, "", "10.0.0.1", "", 8080), proxy(1, "", "10.0.0.2", "", 8080), false},
        {"IPv4 against a named target without one", proxy(1, "", "10.0.0.1", "", 8080),
         proxy(1, "proxy", "", "", 8080), false},
        {"same IPv6", proxy(1, "", "", "2001:db8::1", 8080), proxy(1, "", "", "2001:db8::1", 8080), true},
        {"other IPv6", proxy(1, "", "", "2001:db8::1", 8080), proxy(1, "", "", "2001:db8::2", 8080), false},
        {"both addresses", proxy(1, "", "10.0.0.1", "2001:db8::1", 8080),
         proxy(1, "x", "10.0.0.1", "2001:db8::1", 8080), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.self.matches(c.target), c.matches);
    }
}

// Each pair differs in an earlier field in one direction and in the later fields in the other, so
// the earlier field alone must decide. In "kind before all", kind 1 < 2 wins over "z" > "a" and
// port 9 > 1.
TEST(JProxyDescriptor, OrdersByKindHostAddressesAndPort) {
    const struct {
        const char* what;
        JProxyDescriptor lower;
        JProxyDescriptor higher;
    } cases[] = {
        {"kind before all", proxy(1, "z", "10.0.0.9", "", 9), proxy(2, "a", "", "", 1)},
        {"kind signed", proxy(0x80000000, "", "", "", 0), proxy(0, "", "", "", 0)},
        {"host byte-wise", proxy(1, "B", "", "", 9), proxy(1, "a", "", "", 1)},
        {"host byte-wise, not UTF-8 aware", proxy(1, "z", "", "", 9), proxy(1, "\xc3\xa9", "", "", 1)},
        // The value as it lies in memory: the last octet is the most significant here.
        {"IPv4 as a number", proxy(1, "h", "2.0.0.1", "", 9), proxy(1, "h", "1.0.0.2", "", 1)},
        {"IPv6 byte-wise", proxy(1, "h", "", "::2", 9), proxy(1, "h", "", "1::", 1)},
        {"port last", proxy(1, "h", "10.0.0.1", "::1", 80), proxy(1, "h", "10.0.0.1", "::1", 8080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.lower < c.higher);
        // The reverse must be false as well, or the order would not be strict.
        EXPECT_FALSE(c.higher < c.lower);
        EXPECT_FALSE(c.lower == c.higher);
    }
    const JProxyDescriptor same = proxy(1, "h", "10.0.0.1", "::1", 80);
    // No descriptor is less than itself.
    EXPECT_FALSE(same < same);
    EXPECT_TRUE(same == proxy(1, "h", "10.0.0.1", "::1", 80));
    // == compares host names with case, unlike matches.
    EXPECT_FALSE(same == proxy(1, "H", "10.0.0.1", "::1", 80));
}

TEST(JProxyDescriptor, TextsNameTheProxyByWhatItHas) {
    const struct {
        JProxyDescriptor proxy;
        const char* address;
        const char* log;
        const char* id;
    } cases[] = {
        {proxy(1, "proxy.example.com", "10.0.0.1", "::1", 8080), "proxy.example.com",
         "proxy.example.com:8080", "proxy.example.com : 8080"},
        {proxy(1, "", "10.0.0.1", "::1", 3128), "10.0.0.1", "10.0.0.1:3128", "10.0.0.1 : 3128"},
        {proxy(2, "", "", "2001:db8::5", 1080), "2001:db8::5", "[2001:db8::5]:1080", "[2001:db8::5] : 1080"},
        {proxy(0, "", "", "", 0), "<none>", "<none>:0", "<none> : 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_STREQ(c.proxy.getAddressText().c_str(), c.address);
        EXPECT_STREQ(c.proxy.toString().c_str(), c.log);
        EXPECT_STREQ(c.proxy.toIdString().c_str(), c.id);
    }
}

// The log text is cut; the id text, which keys stored credentials, stays whole, so that two long
// names differing only at their ends, or in their port, stay apart.
TEST(JProxyDescriptor, OnlyTheLogTextIsCut) {
    // 70 bytes of 'p', so the 64-byte cut falls before the differing last byte and before either
    // port.
    const std::string host(70, 'p');
    const JProxyDescriptor first(1, QDString(host + "1"), 0, {}, 8080);
    const JProxyDescriptor second(1, QDString(host + "2"), 0, {}, 8081);

    EXPECT_EQ(std::string(first.toString().c_str()), host.substr(0, 64));
    // 8080 and 8081 are both cut away, so the two log texts are equal.
    EXPECT_EQ(first.toString(), second.toString());
    EXPECT_EQ(std::string(first.toIdString().c_str()), host + "1 : 8080");
    // The id texts keep the last byte and the port, so they differ.
    EXPECT_NE(first.toIdString(), second.toIdString());
}

TEST(JProxyDescriptor, CompleteFillsOnlyWhatIsMissing) {
    JProxyDescriptor named = proxy(1, "proxy", "", "", 8080);
    // Kind 2 and port 3128 of the other are ignored. The name stays "proxy" and both addresses are
    // filled.
    named.complete(proxy(2, "other", "10.0.0.1", "::1", 3128));
    EXPECT_TRUE(named == proxy(1, "proxy", "10.0.0.1", "::1", 8080));

    JProxyDescriptor addressed = proxy(1, "", "10.0.0.2", "::2", 8080);
    addressed.complete(proxy(1, "proxy", "10.0.0.1", "::1", 8080));
    EXPECT_TRUE(addressed == proxy(1, "proxy", "10.0.0.2", "::2", 8080));
}

TEST(JProxyDescriptor, MadeFromAnEntryAndTwoAddresses) {
    const JProxyDescriptor made(JProxyHostPort(2, QDString("socks.example.com"), 1080), ipv4("10.0.0.1"),
                                ipv6("::1"));
    // Kind, host and port come from the entry, and the addresses from the arguments.
    EXPECT_TRUE(made == proxy(2, "socks.example.com", "10.0.0.1", "::1", 1080));
}

}  // namespace
}  // namespace sockets::jinet
