/*
 * Checks JProxyUrlParser row by row. Each text must give the expected validity, host and port. The
 * scheme and the path must stay empty in every row, because the parser never fills them.
 */
#include "sockets/jhttp/JProxyUrlParser.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sockets::jhttp {
namespace {

// "fe80::1:8080" without brackets still parses, because the split happens at the last colon. In
// "proxy:" and the other bad-port rows the host is already set when the port is refused, so an
// invalid result can still carry a host.
TEST(JProxyUrlParser, ReadsHostAndPort) {
    const struct {
        const char* text;
        bool valid;
        const char* host;
        uint16_t port;
    } cases[] = {
        {" proxy : 3128 ", true, "proxy", 3128},
        {"proxy:8080", true, "proxy", 8080},
        {"Proxy.Example:1", true, "Proxy.Example", 1},
        {"\tproxy\r\n:\n65534\r", true, "proxy", 65534},
        {"[fe80::1]:8080", true, "fe80::1", 8080},
        {" [ ::1 ] :80", true, "::1", 80},
        {"fe80::1:8080", true, "fe80::1", 8080},
        {"proxy", false, "", 0},
        {"", false, "", 0},
        {" :3128", false, "", 0},
        {"[]:08", false, "", 0},
        {"[ ]:80", false, "", 0},
        {"proxy:", false, "proxy", 0},
        {"proxy:0", false, "proxy", 0},
        {"proxy:65535", false, "proxy", 0},
        {"proxy:http", false, "proxy", 0},
        {"proxy:4294970424", false, "proxy", 0},
        // User information is not understood: a text with an "@", before the host, inside it or
        // behind the port, names no proxy.
        {"@proxy:3128", false, "", 0},
        {"user@proxy:3128", false, "", 0},
        {"http://user@proxy:8080", false, "", 0},
        {" user:pw@proxy : 3128", false, "", 0},
        {"user:@proxy:3128", false, "", 0},
        {"@:3128", false, "", 0},
        {"@", false, "", 0},
        {"user@[fe80::1]:8080", false, "", 0},
        {"[user@fe80::1]:8080", false, "", 0},
        {"[fe80::1]@proxy:8080", false, "", 0},
        {"proxy:3128@", false, "", 0},
        {"proxy:3128@other", false, "", 0},
        {"proxy:3128@other:80", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The braces avoid the parse in which parentheses would declare a function named url
        // instead of an object.
        const JProxyUrlParser url{QDString(c.text)};
        EXPECT_EQ(c.valid, url.isValid());
        EXPECT_STREQ("", url.scheme.c_str());
        EXPECT_STREQ(c.host, url.host.c_str());
        EXPECT_EQ(c.port, url.port);
        EXPECT_STREQ("", url.path.c_str());
    }
}

}  // namespace
}  // namespace sockets::jhttp
