/*
 * Table-driven tests of HttpSetCookieParser. Each row builds a new parser for a given host and
 * default path, parses one header, and checks either every field of the result or the error code
 * and the start of its text. The first test uses a fake clock fixed at kCookieTestNow so that
 * Max-Age expiries are exact numbers. The last test reuses one parser to show that each parse
 * starts from an empty result.
 */
#include "comm/http/HttpSetCookieParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "comm/http/testing/FakeHttpCookieClock.h"

namespace comm::http {
namespace {

using ::testing::StartsWith;

// Rows cover trailing and doubled ';', whitespace trimmed around name and value with quotes kept,
// splitting only at the first '=', attribute names that ignore case, Path values that are ignored,
// a Domain with a leading dot, Max-Age and Expires precedence, and unreadable expiry values. The
// row "a=b; =x; Secure" shows that an attribute with an empty name ends the list, so the Secure
// after it is never read.
TEST(HttpSetCookieParser, ReadsNameValueAndAttributes) {
    const struct {
        const char* header;
        const char* name;
        const char* value;
        const char* domain;
        const char* path;
        bool hostOnly;
        bool session;
        // Expiry is in seconds as uint64_t. It is 0 together with session true when no usable
        // Expires or Max-Age was read.
        uint64_t expiry;
        bool secure;
        bool httpOnly;
    } cases[] = {
        {"a=b", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b;", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Path=/x;;", "a", "b", "app.site.test", "/x", true, true, 0, false, false},
        // An empty attribute ends the list.
        {"a=b; ; Path=/x", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; =x; Secure", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {" \tName = \"q v\" \r\n", "Name", "\"q v\"", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=", "a", "", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b=c", "a", "b=c", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; SECURE; HttpOnly=no; Unknown=1", "a", "b", "app.site.test", "/docs", true, true, 0, true,
         true},
        {"a=b; Path=docs", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Path=", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Domain=.Site.test", "a", "b", "site.test", "/docs", false, true, 0, false, false},
        {"a=b; domain=app.site.test", "a", "b", "app.site.test", "/docs", false, true, 0, false, false},
        // Max-Age wins over Expires in either order.
        {"a=b; Max-Age=60; Expires=Wed, 01 Jan 2014 00:00:00 GMT", "a", "b", "app.site.test", "/docs", true,
         false, kCookieTestNow + 60, false, false},
        {"a=b; Expires=Wed, 01 Jan 2014 00:00:00 GMT; Max-Age=60", "a", "b", "app.site.test", "/docs", true,
         false, kCookieTestNow + 60, false, false},
        {"a=b; Expires=Thu, 01 Jan 2026 00:01:40 GMT", "a", "b", "app.site.test", "/docs", true, false,
         kCookieTestNow + 100, false, false},
        {"a=b; Max-Age=0", "a", "b", "app.site.test", "/docs", true, false, kCookieTestNow, false, false},
        // Unreadable values leave a session cookie.
        {"a=b; Max-Age=-1", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Max-Age=+1", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Max-Age=1x", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Max-Age=", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Expires=", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        {"a=b; Expires=tomorrow", "a", "b", "app.site.test", "/docs", true, true, 0, false, false},
        // Past the end of time the expiry saturates instead of wrapping into the past.
        {"a=b; Max-Age=18446744073709551615", "a", "b", "app.site.test", "/docs", true, false, UINT64_MAX,
         false, false},
        {"a=b; Max-Age=99999999999999999999999", "a", "b", "app.site.test", "/docs", true, false, UINT64_MAX,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The host is given as "App.Site.TEST" in mixed case, so every expected domain
        // "app.site.test" also checks the lower-casing done by the constructor. Because the fake
        // clock sits at kCookieTestNow, "Max-Age=60" must give kCookieTestNow + 60.
        HttpSetCookieParser parser("App.Site.TEST", "/docs",
                                   std::make_shared<FakeHttpCookieClock>(kCookieTestNow));
        // This is an ASSERT, not an EXPECT, because after a failure the result is only partly
        // filled and the field checks below would mean nothing.
        ASSERT_EQ(QDError::eNoError, parser.parse(c.header).getCode());
        const HttpCookieId& id = parser.getCookieId();
        const HttpCookieData& data = parser.getCookieData();
        EXPECT_STREQ(c.name, id.name.c_str());
        EXPECT_STREQ(c.value, data.value.c_str());
        EXPECT_STREQ(c.domain, id.domain.c_str());
        EXPECT_STREQ(c.path, id.path.c_str());
        EXPECT_EQ(c.hostOnly, id.hostOnly);
        EXPECT_EQ(c.session, data.session);
        EXPECT_EQ(c.expiry, data.expiryTime);
        EXPECT_EQ(c.secure, data.secure);
        EXPECT_EQ(c.httpOnly, data.httpOnly);
    }
}

// Each row names its own host, because the public-suffix and address rows need hosts other than
// app.site.test. Only the start of each text is compared, since the text goes on after " at ".
// Among the rows, "=b" and " ; a=b" have no name, and Domain ".test" is refused as a public suffix
// once its dot is dropped.
TEST(HttpSetCookieParser, RefusesMalformedHeadersAndForeignDomains) {
    const struct {
        const char* host;
        const char* header;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"app.site.test", "", QDError::eNotFound, "Empty Set-Cookie header at "},
        {"app.site.test", "; a=b", QDError::eBadFormat, "Malformed Set-Cookie header at "},
        {"app.site.test", "=b", QDError::eBadFormat, "Failed to parse Set-Cookie header at "},
        {"app.site.test", " ; a=b", QDError::eBadFormat, "Failed to parse Set-Cookie header at "},
        {"app.site.test", "ab", QDError::eBadFormat, "Invalid name/value pair in cookie at "},
        {"app.site.test", "a=b; Domain=", QDError::eBadFormat, "Invalid Domain at "},
        {"app.site.test", "a=b; Domain=other.test", QDError::eNoAccess,
         "Domain does not contain the request host at "},
        {"app.site.test", "a=b; Domain=x.app.site.test", QDError::eNoAccess,
         "Domain does not contain the request host at "},
        {"shop.co.uk", "a=b; Domain=co.uk", QDError::eNoAccess, "Can't set cookie for a public domain at "},
        {"app.site.test", "a=b; Domain=.test", QDError::eNoAccess,
         "Can't set cookie for a public domain at "},
        // A private rule of the list.
        {"me.github.io", "a=b; Domain=github.io", QDError::eNoAccess,
         "Can't set cookie for a public domain at "},
        // An address never shares its cookies with addresses ending the same way.
        {"10.0.0.1", "a=b; Domain=0.0.1", QDError::eNoAccess, "Domain does not contain the request host at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // This uses the system-clock constructor. No row here carries Max-Age, so the clock has no
        // effect on the results.
        HttpSetCookieParser parser(c.host, "/");
        const QDResult result = parser.parse(c.header);
        EXPECT_EQ(c.code, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
    }
}

// A host that is itself a public suffix may name itself in Domain. Examples are a single label
// such as "localhost" or "intranet", or a listed name such as "github.io". applyDomain then
// empties the domain and parse fills it back with the request host. ".GitHub.io" also checks that
// the dot is dropped and the name lower-cased before comparing.
TEST(HttpSetCookieParser, PublicSuffixDomainOfItsOwnHostLeavesTheCookieHostOnly) {
    const struct {
        const char* host;
        const char* header;
    } cases[] = {
        {"localhost", "a=b; Domain=localhost"},
        {"github.io", "a=b; Domain=.GitHub.io"},
        {"intranet", "a=b; Domain=INTRANET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        HttpSetCookieParser parser(c.host, "/");
        ASSERT_EQ(QDError::eNoError, parser.parse(c.header).getCode());
        EXPECT_TRUE(parser.getCookieId().hostOnly);
        // The expected domain is the constructor's host, not the Domain value, which differs by
        // case or by a leading dot in two rows.
        EXPECT_STREQ(c.host, parser.getCookieId().domain.c_str());
    }
}

// The first header sets Domain, Secure and Max-Age, and the second has none of them. So host-only,
// the request-host domain, no Secure and a session cookie can come only from the reset at the
// start of parse.
TEST(HttpSetCookieParser, ParseStartsFromAnEmptyResult) {
    HttpSetCookieParser parser("app.site.test", "/");
    ASSERT_EQ(QDError::eNoError, parser.parse("a=b; Domain=site.test; Secure; Max-Age=5").getCode());
    ASSERT_EQ(QDError::eNoError, parser.parse("c=d").getCode());
    EXPECT_TRUE(parser.getCookieId().hostOnly);
    EXPECT_STREQ("app.site.test", parser.getCookieId().domain.c_str());
    EXPECT_FALSE(parser.getCookieData().secure);
    EXPECT_TRUE(parser.getCookieData().session);
}

}  // namespace
}  // namespace comm::http
