/*
 * Tests JProxyHostPort: its constructors from text, IPv4 and descriptors, its bracketed log and id
 * texts, where only the log text is cut, and its order by kind, host and port.
 */
#include "sockets/jinet/connect/JProxyHostPort.h"

#include <gtest/gtest.h>

#include <string>

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"

namespace sockets::jinet {
namespace {

using testing::ipv4;
using testing::ipv6;

TEST(JProxyHostPort, IsMadeFromTextsAddressesAndDescriptors) {
    // The IPv4 constructor must give the same dotted text as a hand-written host.
    EXPECT_TRUE(JProxyHostPort(1, ipv4("192.168.0.1"), 8080) ==
                JProxyHostPort(1, QDString("192.168.0.1"), 8080));
    // Each row covers one choice of getAddressText: a name, then an IPv4, then an IPv6, then
    // nothing at all.
    const struct {
        JProxyDescriptor descriptor;
        const char* host;
    } cases[] = {
        {JProxyDescriptor(1, QDString("proxy"), ipv4("10.0.0.1"), ipv6("::1"), 3128), "proxy"},
        {JProxyDescriptor(1, QDString(), ipv4("10.0.0.1"), ipv6("::1"), 3128), "10.0.0.1"},
        {JProxyDescriptor(1, QDString(), 0, ipv6("2001:db8::1"), 3128), "2001:db8::1"},
        {JProxyDescriptor(), "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const JProxyHostPort entry(c.descriptor);
        EXPECT_EQ(entry.kind, c.descriptor.kind);
        EXPECT_STREQ(entry.host.c_str(), c.host);
        EXPECT_EQ(entry.port, c.descriptor.port);
    }
}

// Only the IPv6 literal is bracketed. An empty host gives ":0" and " : 0", with no brackets.
TEST(JProxyHostPort, TextsBracketIpv6LiteralsAndCutOnlyTheLogText) {
    const struct {
        JProxyHostPort entry;
        const char* log;
        const char* id;
    } cases[] = {
        {JProxyHostPort(1, QDString("proxy.example.com"), 8080), "proxy.example.com:8080",
         "proxy.example.com : 8080"},
        {JProxyHostPort(1, QDString("2001:db8::1"), 3128), "[2001:db8::1]:3128", "[2001:db8::1] : 3128"},
        {JProxyHostPort(2, QDString("10.0.0.1"), 1080), "10.0.0.1:1080", "10.0.0.1 : 1080"},
        {JProxyHostPort(), ":0", " : 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(c.entry.toString().c_str(), c.log);
        EXPECT_STREQ(c.entry.toIdString().c_str(), c.id);
    }
    const std::string host(80, 'h');
    const JProxyHostPort longName(1, QDString(host), 8080);
    // With 80 bytes of 'h', the cut log text is only the first 64 of them and has no port.
    EXPECT_EQ(std::string(longName.toString().c_str()), host.substr(0, 64));
    // The id text keeps every byte and the port.
    EXPECT_EQ(std::string(longName.toIdString().c_str()), host + " : 8080");
}

// The rows check that kind outranks host and port, that kind compares signed, that host compares
// byte-wise ("B" is 0x42, before "a" at 0x61), and that port comes last.
TEST(JProxyHostPort, OrdersByKindHostAndPort) {
    const struct {
        JProxyHostPort lower;
        JProxyHostPort higher;
    } cases[] = {
        {JProxyHostPort(1, QDString("z"), 9), JProxyHostPort(2, QDString("a"), 1)},
        {JProxyHostPort(0x80000000, QDString("a"), 1), JProxyHostPort(0, QDString("a"), 1)},
        {JProxyHostPort(1, QDString("B"), 9), JProxyHostPort(1, QDString("a"), 1)},
        {JProxyHostPort(1, QDString("a"), 80), JProxyHostPort(1, QDString("a"), 8080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lower.toIdString().c_str());
        EXPECT_TRUE(c.lower < c.higher);
        EXPECT_FALSE(c.higher < c.lower);
        EXPECT_FALSE(c.lower == c.higher);
    }
    EXPECT_TRUE(JProxyHostPort(1, QDString("a"), 80) == JProxyHostPort(1, QDString("a"), 80));
}

}  // namespace
}  // namespace sockets::jinet
