/*
 * Tests JSocketAddress against the system layouts. A table checks the family, port, length and
 * both texts of the empty address and of IPv4 and IPv6 values. Another test compares a built IPv4
 * value with a hand-filled sockaddr_in and checks that the remaining storage is zero. A third
 * rebuilds values from system structures, including ones that are too short or null.
 */
#include "sockets/jscheduler/JSocketAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace sockets::jscheduler {
namespace {

// Parses text with inet_pton; a text that does not parse fails the test but still returns zero
// bytes, so the table can be built.
IPV6 ipv6(const char* text) {
    IPV6 bytes{};
    EXPECT_EQ(inet_pton(AF_INET6, text, bytes.data()), 1);
    return bytes;
}

TEST(JSocketAddressTest, FormsAndTexts) {
    struct Case {
        const char* name;
        JSocketAddress address;
        int family;
        uint16_t port;
        socklen_t length;
        std::string addressText;
        std::string text;
    };
    // htonl turns the host-order number into the network order the IPv4 constructor expects; the
    // empty row expects length 128, the full storage.
    const Case cases[] = {
        {"empty", JSocketAddress(), 0, 0, 128, "<unknown>", "<unknown>"},
        {"IPv4", JSocketAddress(htonl(0xC0000201), 8080), AF_INET, 8080, 16, "192.0.2.1", "192.0.2.1:8080"},
        {"IPv4 any, port 0", JSocketAddress(IPV4{0}, 0), AF_INET, 0, 16, "0.0.0.0", "0.0.0.0:0"},
        {"IPv6", JSocketAddress(ipv6("2001:db8::1"), 443), AF_INET6, 443, 28, "2001:db8::1",
         "[2001:db8::1]:443"},
        {"IPv6 highest port", JSocketAddress(ipv6("::1"), 65535), AF_INET6, 65535, 28, "::1", "[::1]:65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.address.getFamily(), c.family);
        EXPECT_EQ(c.address.getPort(), c.port);
        EXPECT_EQ(c.address.getLength(), c.length);
        EXPECT_EQ(c.address.getAddressText().c_str(), c.addressText);
        EXPECT_EQ(c.address.toString().c_str(), c.text);
    }
}

TEST(JSocketAddressTest, SystemLayoutWithEverythingElseZero) {
    const JSocketAddress address(htonl(0x7F000001), 0x1234);
    sockaddr_in expected{};
    expected.sin_family = AF_INET;
    expected.sin_port = htons(0x1234);
    expected.sin_addr.s_addr = htonl(0x7F000001);
    EXPECT_EQ(std::memcmp(address.getSockAddr(), &expected, sizeof expected), 0);

    const auto* bytes = reinterpret_cast<const uint8_t*>(address.getSockAddr());
    // Bytes 16 through 127 lie past sockaddr_in and must stay zero, so that comparisons over the
    // whole storage hold.
    for (size_t index = sizeof expected; index < 128; ++index) {
        ASSERT_EQ(bytes[index], 0) << index;
    }
}

TEST(JSocketAddressTest, FromSystemAddresses) {
    sockaddr_in6 ipv6Address{};
    ipv6Address.sin6_family = AF_INET6;
    ipv6Address.sin6_port = htons(80);
    // A nonzero scope id that fromSockAddr must drop; the 128-byte comparison below fails if it is
    // kept.
    ipv6Address.sin6_scope_id = 7;
    const IPV6 loopback = ipv6("::1");
    std::memcpy(ipv6Address.sin6_addr.s6_addr, loopback.data(), loopback.size());
    const JSocketAddress fromIpv6 =
        JSocketAddress::fromSockAddr(reinterpret_cast<const sockaddr*>(&ipv6Address), sizeof ipv6Address);
    EXPECT_EQ(fromIpv6.toString().c_str(), std::string("[::1]:80"));
    EXPECT_EQ(std::memcmp(fromIpv6.getSockAddr(), JSocketAddress(loopback, 80).getSockAddr(), 128), 0)
        << "only family, port and address are kept";

    sockaddr_in ipv4Address{};
    ipv4Address.sin_family = AF_INET;
    ipv4Address.sin_port = htons(25);
    ipv4Address.sin_addr.s_addr = htonl(0x0A000001);
    EXPECT_EQ(
        JSocketAddress::fromSockAddr(reinterpret_cast<const sockaddr*>(&ipv4Address), sizeof ipv4Address)
            .toString()
            .c_str(),
        std::string("10.0.0.1:25"));
    // Eight bytes are fewer than the 16 of sockaddr_in, so the result is empty despite the AF_INET
    // family.
    EXPECT_EQ(JSocketAddress::fromSockAddr(reinterpret_cast<const sockaddr*>(&ipv4Address), 8).getFamily(), 0)
        << "too short for its family";
    EXPECT_EQ(JSocketAddress::fromSockAddr(nullptr, 0).getFamily(), 0);
}

}  // namespace
}  // namespace sockets::jscheduler
