/*
 * Exercises the cookie jar at three levels: the static matching and default-path helpers against
 * tables, whole request-handler flows in which HttpSetCookieParser turns Set-Cookie text into an
 * id and data for setCookie and getCookies builds the header, and direct setCookie calls that
 * probe refusals, eviction and purging. Every jar reads a FakeHttpCookieClock started at
 * kCookieTestNow, so expiry is driven by advancing it. HttpCookieManagerTestPeer reads internal
 * counts, so tests can check that refusals change nothing and that evictions keep the jar's count
 * in step with its maps.
 */
#include "comm/http/HttpCookieManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpSetCookieParser.h"
#include "comm/http/testing/FakeHttpCookieClock.h"
#include "comm/http/testing/HttpCookieManagerTestPeer.h"

namespace comm::http {
namespace {

using ::testing::StartsWith;

TEST(HttpCookieManager, MatchesDomainsAndPaths) {
    const struct {
        const char* domain;
        const char* host;
        bool matches;
    } domains[] = {
        {"site.test", "site.test", true},      {"site.test", "x.app.site.test", true},
        {"site.test", "badsite.test", false},  {"site.test", "test", false},
        {"app.site.test", "site.test", false}, {"10.0.0.1", "10.0.0.1", true},
        {"0.0.1", "10.0.0.1", false},          {"1", "[::1]", false},
    };
    for (const auto& c : domains) {
        SCOPED_TRACE(std::string(c.domain) + " / " + c.host);
        EXPECT_EQ(c.matches, HttpCookieManager::domainMatches(c.domain, c.host));
    }
    // Path rows: "/a/" against "/a/b" is false although it is a prefix, since the cookie path is
    // not "/" and the character after it in the request path is 'b', not '/'; matching is
    // case-sensitive, so "/a" misses "/A".
    const struct {
        const char* cookiePath;
        const char* requestPath;
        bool matches;
    } paths[] = {
        {"/", "/", true},     {"/", "/a", true},      {"/a", "/a", true},    {"/a", "/a/b", true},
        {"/a", "/ab", false}, {"/a/", "/a/b", false}, {"/a/b", "/a", false}, {"/a", "/A", false},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(std::string(c.cookiePath) + " / " + c.requestPath);
        EXPECT_EQ(c.matches, HttpCookieManager::pathMatches(c.cookiePath, c.requestPath));
    }
    // Default-path rows: the query or fragment is cut before the last '/' is looked for, so
    // "/a/b?x=/y/z" becomes "/a/b" and then "/a"; "/a" gives "/" because its last '/' is the first
    // character.
    const struct {
        const char* uriPath;
        const char* defaultPath;
    } defaults[] = {
        {"", "/"},
        {"docs", "/"},
        {"/", "/"},
        {"/a", "/"},
        {"/a/", "/a"},
        {"/a/b/c", "/a/b"},
        {"/docs/index.html", "/docs"},
        {"/a/b?x=/y/z", "/a"},
        {"/a/b#part/x", "/a"},
        {"/?q=/a/b", "/"},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.uriPath);
        EXPECT_STREQ(c.defaultPath, HttpCookieManager::getDefaultPath(c.uriPath).c_str());
    }
}

// One step against a jar, the way a request's cookie handler drives it: either a response from
// host to uri carries setCookie (failure: the start of the text a refused cookie gives, empty when
// stored), or a request for host and uri sends expect as its "Cookie" header. The clock moves by
// advance first.
struct CookieStep {
    const char* host;
    const char* uri;
    // Empty marks a request step; otherwise the text goes to the parser as one Set-Cookie value.
    std::string setCookie;  // empty for a request
    // For a request, the exact header expected; for a response, empty demands success and anything
    // else is the start of the refusal's text.
    const char* expect;
    // Moves the shared clock before the step, in the units Max-Age counts: a Max-Age=60 cookie is
    // still sent after 60 and gone after 61.
    uint64_t advance = 0;
    bool secure = true;
    bool fromHttp = true;
};

void runSteps(const std::vector<CookieStep>& steps) {
    // The parser and the jar share this clock, so the expiry times the parser computes and the
    // jar's expiry checks read the same time.
    auto clock = std::make_shared<FakeHttpCookieClock>(kCookieTestNow);
    HttpCookieManager jar(clock);
    for (const CookieStep& step : steps) {
        SCOPED_TRACE(std::string(step.host) + " " + step.uri + " " + step.setCookie.substr(0, 60));
        clock->advance(step.advance);
        // Requests also pass the default path of their uri, not the uri itself, so a request for
        // "/app/x" is looked up as "/app".
        const QDString path = HttpCookieManager::getDefaultPath(step.uri);
        if (step.setCookie.empty()) {
            QDString header;
            ASSERT_EQ(QDError::eNoError,
                      jar.getCookies(step.host, path, step.fromHttp, step.secure, header).getCode());
            EXPECT_STREQ(step.expect, header.c_str());
            continue;
        }
        // Taken before parsing, so a refused step can check that the stored count did not change.
        const size_t before = HttpCookieManagerTestPeer::storedCookies(jar);
        HttpSetCookieParser parser(step.host, path, clock);
        QDResult result = parser.parse(step.setCookie.c_str());
        // A parse failure, such as a Domain that does not contain the host, skips the jar and is
        // checked like a jar refusal.
        if (!result._isQDResultError()) {
            result = jar.setCookie(parser.getCookieId(), parser.getCookieData(), step.fromHttp);
        }
        if (*step.expect == '\0') {
            EXPECT_FALSE(result._isQDResultError()) << result.getText();
        } else {
            // A prefix match, because refusal texts go on past the message with " at " and a
            // location.
            EXPECT_THAT(result.getText(), StartsWith(step.expect));
            EXPECT_EQ(before, HttpCookieManagerTestPeer::storedCookies(jar));
        }
    }
}

// Each case runs on a new jar. In the ordering case the header is "b=2; a=1; z=0": host-only
// cookies come first, b=2 at "/" before a=1 at "/app" because "/" sorts before "/app", then the
// domain cookie z=0.
TEST(HttpCookieManager, StoresAndSendsCookiesLikeARequestHandler) {
    // Rows are {host, uri, setCookie, expect, advance, secure, fromHttp}: {…, 0, false, true} is
    // an insecure HTTP request, which gets "h=2; p=3" without the Secure s=1, and {…, 0, true,
    // false} is a secure non-HTTP one, which gets "p=3; s=1" without the HttpOnly h=2.
    const struct {
        const char* name;
        std::vector<CookieStep> steps;
    } cases[] = {
        {"domain cookie reaches the domain and its subdomains",
         {{"app.site.test", "/", "a=b; Domain=.Site.test", ""},
          {"site.test", "/", "", "a=b"},
          {"x.app.site.test", "/", "", "a=b"},
          {"badsite.test", "/", "", ""}}},
        {"host-only cookie reaches its host alone",
         {{"App.Site.test", "/", "a=b", ""},
          {"app.site.TEST", "/", "", "a=b"},
          {"x.app.site.test", "/", "", ""}}},
        {"public suffix refused",
         {{"shop.co.uk", "/", "a=b; Domain=co.uk", "Can't set cookie for a public domain"},
          {"shop.co.uk", "/", "", ""}}},
        {"foreign domain refused",
         {{"app.site.test", "/", "a=b; Domain=other.test", "Domain does not contain the request host"}}},
        {"single-label host keeps its own cookies",
         {{"intranet", "/", "a=b", ""},
          {"localhost", "/", "c=d; Domain=localhost", ""},
          {"intranet", "/", "", "a=b"},
          {"localhost", "/", "", "c=d"},
          {"x.localhost", "/", "", ""}}},
        {"public-suffix host keeps its cookie to itself",
         {{"github.io", "/", "a=b; Domain=github.io", ""},
          {"github.io", "/", "", "a=b"},
          {"me.github.io", "/", "", ""}}},
        {"domain cookie of an address reaches that address alone",
         {{"10.0.0.1", "/", "a=b; Domain=10.0.0.1", ""},
          {"10.0.0.1", "/", "", "a=b"},
          {"110.0.0.1", "/", "", ""}}},
        {"Max-Age wins over a past Expires",
         {{"site.test", "/", "a=b; Max-Age=60; Expires=Wed, 01 Jan 2014 00:00:00 GMT", ""},
          {"site.test", "/", "", "a=b", 60},
          {"site.test", "/", "", "", 1}}},
        {"past Expires deletes a stored cookie of the same kind only",
         {{"app.site.test", "/", "a=b", ""},
          {"app.site.test", "/", "a=d; Domain=site.test", ""},
          {"app.site.test", "/", "a=c; Expires=Wed, 01 Jan 2014 00:00:00 GMT", ""},
          {"app.site.test", "/", "", "a=d"}}},
        {"past Expires stores nothing",
         {{"site.test", "/", "a=b; Expires=Wed, 01 Jan 2014 00:00:00 GMT", ""}, {"site.test", "/", "", ""}}},
        {"Expires in the future lasts until then",
         {{"site.test", "/", "a=b; Expires=Thu, 01 Jan 2026 00:01:40 GMT", ""},
          {"site.test", "/", "", "a=b", 100},
          {"site.test", "/", "", "", 1}}},
        {"unreadable Max-Age leaves a session cookie",
         {{"site.test", "/", "a=b; Max-Age=-1", ""},
          {"site.test", "/", "c=d; Max-Age=1x", ""},
          {"site.test", "/", "", "a=b; c=d", 400000000}}},
        {"replacing keeps one cookie",
         {{"site.test", "/", "a=b", ""}, {"site.test", "/", "a=c", ""}, {"site.test", "/", "", "a=c"}}},
        {"default path of the request",
         {{"site.test", "/docs/index.html", "a=b; Path=docs", ""},
          {"site.test", "/docs/x", "", "a=b"},
          {"site.test", "/index.html", "", ""}}},
        {"paths in byte order, host-only before domain cookies",
         {{"app.site.test", "/", "z=0; Domain=site.test", ""},
          {"app.site.test", "/", "a=1; Path=/app", ""},
          {"app.site.test", "/", "b=2", ""},
          {"app.site.test", "/app/x", "", "b=2; a=1; z=0"}}},
        {"Secure and HttpOnly cookies stay with their callers",
         {{"site.test", "/", "s=1; Secure", ""},
          {"site.test", "/", "h=2; HttpOnly", ""},
          {"site.test", "/", "p=3", ""},
          {"site.test", "/", "", "h=2; p=3", 0, false, true},
          {"site.test", "/", "", "p=3; s=1", 0, true, false},
          {"site.test", "/", "", "h=2; p=3; s=1"}}},
        {"control characters refused",
         {{"site.test", "/", "a=x\x01y", "Invalid character in cookie name or value"},
          {"site.test", "/", "a\tb=x", "Invalid character in cookie name or value"}}},
        {"oversized cookie refused",
         {{"site.test", "/", "a=" + std::string(4095, 'x'), ""},
          {"site.test", "/", "b=" + std::string(5000, 'x'), "Cookie larger than 4096 bytes"},
          {"site.test", "/", "c=" + std::string(4096, 'x'), "Cookie larger than 4096 bytes"}}},
    };
    // In the size case "a" plus 4095 bytes is exactly 4096 and is stored, while "c" plus 4096 is
    // 4097 and refused; in the past-Expires case the expired host-only a=c removes only the
    // host-only a=b and leaves the domain cookie a=d, since the two live in separate maps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runSteps(c.steps);
    }
}

// A cookie at path "/" under the given domain text, host-only unless told otherwise; no parser
// runs, so the domain is used exactly as written.
HttpCookieId idOf(const char* domain, const char* name, bool hostOnly = true) {
    HttpCookieId id;
    id.domain = domain;
    id.path = "/";
    id.name = name;
    id.hostOnly = hostOnly;
    return id;
}

// Sets only the value and the HttpOnly flag; every other field keeps its default.
HttpCookieData dataOf(const char* value, bool httpOnly = false) {
    HttpCookieData data;
    data.value = value;
    data.httpOnly = httpOnly;
    return data;
}

TEST(HttpCookieManager, ProgrammaticCallersCannotTouchHttpOnlyCookies) {
    HttpCookieManager jar(std::make_shared<FakeHttpCookieClock>(kCookieTestNow));
    // Stored from HTTP, so the non-HTTP call on "h" below meets the replace rule rather than the
    // set rule.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "h"), dataOf("1", true), true).getCode());
    const struct {
        HttpCookieId id;
        HttpCookieData data;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {idOf("site.test", "n"), dataOf("2", true), QDError::eNoAccess,
         "Can't set HttpOnly cookie from non-HTTP source at "},
        {idOf("site.test", "h"), dataOf("2"), QDError::eNoAccess,
         "Can't replace HttpOnly cookie from non-HTTP source at "},
        {idOf("Com", "n", false), dataOf("2"), QDError::eNoAccess,
         "Can't set cookie for a public domain at "},
        {idOf("site.test", "a;b"), dataOf("2"), QDError::eBadFormat,
         "Invalid character in cookie name or value at "},
        {idOf("site.test", "a=b"), dataOf("2"), QDError::eBadFormat,
         "Invalid character in cookie name or value at "},
        {idOf("site.test", "a"), dataOf("2; h=forged"), QDError::eBadFormat,
         "Invalid character in cookie name or value at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case is a non-HTTP call; ';' is refused in names and values and '=' in names,
        // since a value like "2; h=forged" would otherwise add a second pair to the built header.
        const QDResult result = jar.setCookie(c.id, c.data, false);
        EXPECT_EQ(c.code, result.getCode());
        EXPECT_THAT(result.getText(), StartsWith(c.text));
    }
    QDString header;
    ASSERT_EQ(QDError::eNoError, jar.getCookies("site.test", "/", true, true, header).getCode());
    // Only h=1 is present, so none of the six refusals stored anything.
    EXPECT_STREQ("h=1", header.c_str());
    QDString programmatic("x=0");
    // A non-HTTP caller gets no HttpOnly cookie, and with nothing to add the existing text stays
    // as it was, with no "; " appended.
    ASSERT_EQ(QDError::eNoError, jar.getCookies("site.test", "/", false, true, programmatic).getCode());
    EXPECT_STREQ("x=0", programmatic.c_str());
}

TEST(HttpCookieManager, DomainBeyondItsLimitEvictsExpiredThenOldest) {
    auto clock = std::make_shared<FakeHttpCookieClock>(kCookieTestNow);
    HttpCookieManager jar(clock);
    HttpCookieData shortLived = dataOf("x");
    shortLived.session = false;
    // Expires 5 after the start; once the clock has moved by 10, c1 is the only expired cookie.
    shortLived.expiryTime = kCookieTestNow + 5;
    // c0 first, c1 about to expire, then the rest; a host-only and a domain cookie share the count.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "c0"), dataOf("x"), true).getCode());
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "c1"), shortLived, true).getCode());
    // Even indexes store host-only cookies and odd ones domain cookies, all under the key
    // "site.test", so the 50 together reach kMaxCookiesPerDomain.
    for (int i = 2; i < 50; ++i) {
        const std::string name = "c" + std::to_string(i);
        ASSERT_EQ(QDError::eNoError,
                  jar.setCookie(idOf("site.test", name.c_str(), i % 2 == 0), dataOf("x"), true).getCode());
    }
    ASSERT_EQ(50u, HttpCookieManagerTestPeer::storedCookies(jar));
    // Replacing c0 keeps its creation: it stays the oldest.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "c0"), dataOf("y"), true).getCode());

    clock->advance(10);
    // The 51st cookie forces one removal; the expired c1 goes before the oldest, so c0 survives.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "c50"), dataOf("x"), true).getCode());
    QDString header;
    ASSERT_EQ(QDError::eNoError, jar.getCookies("site.test", "/", true, true, header).getCode());
    // Host-only cookies come out in byte order, so "c10" follows "c0" ahead of "c2".
    EXPECT_THAT(header.c_str(), StartsWith("c0=y; c10=x"));  // c1 expired, went first

    // Nothing is expired now, so this 51st cookie removes the one with the oldest creation, c0.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("site.test", "c51"), dataOf("x"), true).getCode());
    header.setEmpty();
    ASSERT_EQ(QDError::eNoError, jar.getCookies("site.test", "/", true, true, header).getCode());
    EXPECT_THAT(header.c_str(), StartsWith("c10=x"));  // then the oldest
    EXPECT_EQ(50u, HttpCookieManagerTestPeer::storedCookies(jar));
    // The count the jar keeps agrees with the cookies in its maps after both evictions.
    EXPECT_EQ(50u, HttpCookieManagerTestPeer::recordedCookies(jar));

    // Other domains are untouched by one domain's limit.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("other.test", "o"), dataOf("x"), true).getCode());
    EXPECT_EQ(51u, HttpCookieManagerTestPeer::storedCookies(jar));
}

TEST(HttpCookieManager, JarBeyondItsLimitEvictsTheOldest) {
    auto clock = std::make_shared<FakeHttpCookieClock>(kCookieTestNow);
    HttpCookieManager jar(clock);
    for (size_t i = 0; i < HttpCookieManager::kMaxCookies + 10; ++i) {
        // Forty cookies per domain stay under the per-domain limit, so only kMaxCookies applies;
        // the 3010 cookies span d0.test to d75.test.
        const std::string domain = "d" + std::to_string(i / 40) + ".test";
        const std::string name = "n" + std::to_string(i % 40);
        ASSERT_EQ(QDError::eNoError,
                  jar.setCookie(idOf(domain.c_str(), name.c_str()), dataOf("x"), true).getCode());
        // Runs of cookies share one clock value, so eviction follows the creation counter, not the
        // time, and removes exactly the first ten cookies stored.
        clock->advance(i % 7 == 0 ? 1 : 0);
    }
    EXPECT_EQ(HttpCookieManager::kMaxCookies, HttpCookieManagerTestPeer::storedCookies(jar));
    EXPECT_EQ(HttpCookieManager::kMaxCookies, HttpCookieManagerTestPeer::recordedCookies(jar));
    // The first ten cookies of the first domain went.
    QDString header;
    ASSERT_EQ(QDError::eNoError, jar.getCookies("d0.test", "/", true, true, header).getCode());
    EXPECT_THAT(header.c_str(), StartsWith("n10=x; n11=x"));
}

TEST(HttpCookieManager, PurgeRemovesExpiredCookiesAndEmptyEntries) {
    auto clock = std::make_shared<FakeHttpCookieClock>(kCookieTestNow);
    HttpCookieManager jar(clock);
    HttpCookieData shortLived = dataOf("x");
    shortLived.session = false;
    shortLived.expiryTime = kCookieTestNow + 5;
    // One host-only cookie under a.test and one domain cookie under b.test, so purging is checked
    // in both maps.
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("a.test", "s"), shortLived, true).getCode());
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("b.test", "s", false), shortLived, true).getCode());
    ASSERT_EQ(QDError::eNoError, jar.setCookie(idOf("b.test", "keep", false), dataOf("x"), true).getCode());

    clock->advance(5);
    jar.removeExpiredCookies();
    // At exactly the expiry time the cookies still count as live; only a later time expires them.
    EXPECT_EQ(3u, HttpCookieManagerTestPeer::storedCookies(jar));  // expiring this second is not expired
    clock->advance(1);
    jar.removeExpiredCookies();
    // Both short-lived cookies go once the clock is one past their expiry.
    EXPECT_EQ(1u, HttpCookieManagerTestPeer::storedCookies(jar));
    EXPECT_EQ(1u, HttpCookieManagerTestPeer::recordedCookies(jar));
    // a.test leaves no entry at all, because purging drops path and domain entries left empty.
    EXPECT_EQ(2u, HttpCookieManagerTestPeer::entries(jar));  // b.test and its "/"
}

}  // namespace
}  // namespace comm::http
