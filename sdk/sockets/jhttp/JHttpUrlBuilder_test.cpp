#include "sockets/jhttp/JHttpUrlBuilder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace sockets::jhttp {
namespace {

TEST(JHttpUrlBuilder, BuildsHttpUrls) {
    const struct {
        const char* host;
        uint16_t port;
        const char* path;
        const char* fragment;
        const char* whole;
        const char* hostPort;
        const char* resource;
    } cases[] = {
        {"proxy.example", 80, "/a/b", nullptr, "http://proxy.example/a/b", "proxy.example", "/a/b"},
        {"Host", 8080, "x", "frag", "http://Host:8080/x#frag", "Host:8080", "/x#frag"},
        {"h", 443, "", "", "http://h:443/", "h:443", "/"},
        {"::1", 80, "/", nullptr, "http://[::1]/", "[::1]", "/"},
        {nullptr, 80, nullptr, nullptr, "http:///", "", "/"},
        {"h", 80, "//", nullptr, "http://h//", "h", "//"},
        {"h", 80, "//a", nullptr, "http://h/a", "h", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole);
        const JHttpUrlBuilder url(c.host, c.port, c.path, c.fragment);
        EXPECT_TRUE(url.isValid());
        EXPECT_STREQ("http", url.scheme.c_str());
        EXPECT_EQ(c.port, url.port);
        EXPECT_STREQ(c.whole, url.toString().c_str());
        EXPECT_STREQ(c.hostPort, url.getHostPort().c_str());
        EXPECT_STREQ(c.resource, url.getResource().c_str());
    }
}

TEST(JHttpUrlBuilder, BuildsHttpUrlsFromAddresses) {
    const JHttpUrlBuilder ipv4(htonl(0x7F000001), 8080, "/a", nullptr);
    EXPECT_TRUE(ipv4.isValid());
    EXPECT_STREQ("127.0.0.1", ipv4.host.c_str());
    EXPECT_STREQ("http://127.0.0.1:8080/a", ipv4.toString().c_str());

    jscheduler::IPV6 address{};
    address[0] = 0x20;
    address[1] = 0x01;
    address[2] = 0x0d;
    address[3] = 0xb8;
    address[15] = 0x01;
    const JHttpUrlBuilder ipv6(address, 443, "/", "f");
    EXPECT_TRUE(ipv6.isValid());
    EXPECT_STREQ("2001:db8::1", ipv6.host.c_str());
    EXPECT_STREQ("[2001:db8::1]:443", ipv6.getHostPort().c_str());
    EXPECT_STREQ("/#f", ipv6.getResource().c_str());
}

}  // namespace
}  // namespace sockets::jhttp
