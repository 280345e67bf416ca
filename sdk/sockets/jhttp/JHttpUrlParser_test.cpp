#include "sockets/jhttp/JHttpUrlParser.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sockets::jhttp {
namespace {

struct UrlCase {
    const char* text;
    bool valid;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* path;
    const char* fragment;
    const char* whole;  // toString
};

TEST(JHttpUrlParser, SplitsUrls) {
    const UrlCase cases[] = {
        {"HTTPS://Server/a/b?c=1#top", true, "https", "server", 443, "a/b?c=1", "top",
         "https://server/a/b?c=1#top"},
        {"host:8080", true, "http", "host", 8080, "", "", "http://host:8080/"},
        {"http://[::1]:8443/x", true, "http", "::1", 8443, "x", "", "http://[::1]:8443/x"},
        {"http://[::1]", true, "http", "::1", 80, "", "", "http://[::1]/"},
        {"http://[FE80::A]/p", true, "http", "fe80::a", 80, "p", "", "http://[fe80::a]/p"},
        {"http://[a:b]/", true, "http", "a:b", 80, "", "", "http://[a:b]/"},
        {"http://h:65534/", true, "http", "h", 65534, "", "", "http://h:65534/"},
        {"http://h:1", true, "http", "h", 1, "", "", "http://h:1/"},
        {"https://h:08443/", true, "https", "h", 8443, "", "", "https://h:8443/"},
        {"http://h:80/a#", true, "http", "h", 80, "a", "", "http://h/a"},
        {"https://h:80/", true, "https", "h", 80, "", "", "https://h:80/"},
        {"ftp://h/", true, "ftp", "h", 80, "", "", "ftp://h:80/"},
        {"http://h//a", true, "http", "h", 80, "/a", "", "http://h/a"},
        {"http://h///", true, "http", "h", 80, "//", "", "http://h///"},
        {"http://h/a#b#c", true, "http", "h", 80, "a", "b#c", "http://h/a#b#c"},
        {"http://h/a%20b", true, "http", "h", 80, "a%20b", "", "http://h/a%20b"},
        {"/path?q", true, "http", "", 80, "path?q", "", "http:///path?q"},
        {"/login?next=http://other/x", true, "http", "", 80, "login?next=http://other/x", "",
         "http:///login?next=http://other/x"},
        // The query and the fragment end the host and the port, straight after them too.
        {"h?next=http://other/x", true, "http", "h", 80, "?next=http://other/x", "",
         "http://h/?next=http://other/x"},
        {"https://Host?x=1", true, "https", "host", 443, "?x=1", "", "https://host/?x=1"},
        {"https://host:8443?x#f", true, "https", "host", 8443, "?x", "f", "https://host:8443/?x#f"},
        {"https://host#f", true, "https", "host", 443, "", "f", "https://host/#f"},
        {"https://host:8443#f", true, "https", "host", 8443, "", "f", "https://host:8443/#f"},
        {"https://[::1]:8443?x", true, "https", "::1", 8443, "?x", "", "https://[::1]:8443/?x"},
        {"https://[::1]:8443#f", true, "https", "::1", 8443, "", "f", "https://[::1]:8443/#f"},
        {"https://?x", true, "https", "", 443, "?x", "", "https:///?x"},
        {"", true, "http", "", 80, "", "", "http:///"},
        {"http://[::1]x", false, "http", "::1", 80, "", "", ""},
        // A host in brackets holds no bracket and is closed before the path, the query or the
        // fragment, and only a port or the path follows its bracket.
        {"http://[::1", false, "http", "", 80, "", "", ""},
        {"https://[::1:8443/ok", false, "https", "", 443, "", "", ""},
        {"http://[::1/x:5", false, "http", "", 80, "", "", ""},
        {"http://[::1/x]/", false, "http", "", 80, "", "", ""},
        {"://[a#b", false, "", "", 80, "", "", ""},
        {"://[a#b]", false, "", "", 80, "", "", ""},
        {"https://[::1?x]", false, "https", "", 443, "", "", ""},
        {"://[[a]", false, "", "", 80, "", "", ""},
        {"http://[a[b]/", false, "http", "", 80, "", "", ""},
        {"https://[::1]?x", false, "https", "::1", 443, "", "", ""},
        {"https://[::1]#f", false, "https", "::1", 443, "", "", ""},
        {"http://[", false, "http", "", 80, "", "", ""},
        {"http://h:0/", false, "http", "h", 80, "", "", ""},
        {"http://h:65535/", false, "http", "h", 80, "", "", ""},
        {"http://h:65536/", false, "http", "h", 80, "", "", ""},
        {"http://h:abc/", false, "http", "h", 80, "", "", ""},
        {"http://h:/", false, "http", "h", 80, "", "", ""},
        {"http://h:-80/", false, "http", "h", 80, "", "", ""},
        // A port is digits only: nothing may follow them but "/", "?" or "#".
        {"http://h:8x/", false, "http", "h", 80, "", "", ""},
        {"http://h:8080abc/a", false, "http", "h", 80, "", "", ""},
        {"http://h:+80/", false, "http", "h", 80, "", "", ""},
        {"http://h: 80/", false, "http", "h", 80, "", "", ""},
        {"http://h:80 /", false, "http", "h", 80, "", "", ""},
        {"https://h:?x", false, "https", "h", 443, "", "", ""},
        {"https://[::1]:8x", false, "https", "::1", 443, "", "", ""},
        {"http://h:4294967376/", false, "http", "h", 80, "", "", ""},
        // User information is not understood: an "@" anywhere in the part that names the server
        // leaves the URL not valid, whatever stands around it. Behind it, it is text like any other.
        {"http://user:pw@h/", false, "http", "", 80, "", "", ""},
        {"https://@localhost:8443/ok", false, "https", "", 443, "", "", ""},
        {"https://user@localhost/ok", false, "https", "", 443, "", "", ""},
        {"https://user:@localhost/", false, "https", "", 443, "", "", ""},
        {"https://localhost@other.test/", false, "https", "", 443, "", "", ""},
        {"https://localhost:8443@other.test/", false, "https", "", 443, "", "", ""},
        {"https://h@:8443/", false, "https", "", 443, "", "", ""},
        {"https://h@", false, "https", "", 443, "", "", ""},
        {"https://[::1]@h/", false, "https", "", 443, "", "", ""},
        {"https://[a@b]/", false, "https", "", 443, "", "", ""},
        {"@h/x", false, "http", "", 80, "", "", ""},
        {"https://h/a@b?c=d@e#f@g", true, "https", "h", 443, "a@b?c=d@e", "f@g", "https://h/a@b?c=d@e#f@g"},
        {"https://h?next=https://u@other/", true, "https", "h", 443, "?next=https://u@other/", "",
         "https://h/?next=https://u@other/"},
        {"https://h#@other", true, "https", "h", 443, "", "@other", "https://h/#@other"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JHttpUrlParser url{QDString(c.text)};
        EXPECT_EQ(c.valid, url.isValid());
        EXPECT_STREQ(c.scheme, url.scheme.c_str());
        EXPECT_STREQ(c.host, url.host.c_str());
        EXPECT_EQ(c.port, url.port);
        EXPECT_STREQ(c.path, url.path.c_str());
        EXPECT_STREQ(c.fragment, url.fragment.c_str());
        EXPECT_STREQ(c.whole, url.toString().c_str());
    }
}

TEST(JHttpUrlParser, TextFormsOfValidUrls) {
    const struct {
        const char* text;
        const char* hostPort;
        const char* resource;
    } cases[] = {
        {"http://h/", "h", "/"},
        {"https://h:443/a#f", "h", "/a#f"},
        {"http://h:443/", "h:443", "/"},
        {"https://h:8443/x?y", "h:8443", "/x?y"},
        {"ftp://h/", "h:80", "/"},
        {"http://[::1]:8443/x", "[::1]:8443", "/x"},
        {"https://[2001:db8::1]/", "[2001:db8::1]", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JHttpUrlParser url{QDString(c.text)};
        ASSERT_TRUE(url.isValid());
        EXPECT_STREQ(c.hostPort, url.getHostPort().c_str());
        EXPECT_STREQ(c.resource, url.getResource().c_str());
    }
}

TEST(JHttpUrlParser, InvalidUrlHasEmptyTextForms) {
    const JHttpUrlParser url{QDString("http://h:0/a")};
    EXPECT_FALSE(url.isValid());
    EXPECT_STREQ("", url.toString().c_str());
    EXPECT_STREQ("", url.getHostPort().c_str());
    EXPECT_STREQ("", url.getResource().c_str());
}

}  // namespace
}  // namespace sockets::jhttp
