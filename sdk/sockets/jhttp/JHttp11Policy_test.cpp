/*
 * Applies the HTTP/1.0 and HTTP/1.1 policies to GET requests built from header lines, then
 * compares the version and the header list in order. The cases cover where fields land, the
 * matching of existing names regardless of letter case, the merging of duplicate Host fields,
 * values that are not sent, bracketing of IPv6 hosts, and the fixed values of the basic policy.
 */
#include "sockets/jhttp/JHttp11Policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sockets/jhttp/JHttp10Policy.h"
#include "sockets/jhttp/JHttp11BasicPolicy.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"

namespace sockets::jhttp {
namespace {

using ::testing::ElementsAre;

// The header list is built from "Name: value" lines and no version is set, so whatever version
// shows afterwards was stamped by the policy.
JHttpRequest requestWith(const std::vector<std::string>& fields) {
    JHttpRequest request;
    request.setMethod("GET");
    request.getHeaders() = headerList(fields);
    return request;
}

TEST(JHttp10Policy, SetsOnlyTheVersion) {
    JHttpRequest request = requestWith({"X: 1"});
    JHttp10Policy().applyTo(request);
    EXPECT_STREQ("HTTP/1.0", request.getVersion().c_str());
    EXPECT_THAT(headerTexts(request.getHeaders()), ElementsAre("X: 1"));
}

// In the second row, "connection" and "HOST" keep their spelling and place but take the policy's
// values, "Accept: mine" stays, and the missing Proxy-Connection and User-Agent are appended at
// the end. In the third row the two Host fields become one.
TEST(JHttp11Policy, StampsFieldsInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"no fields of its own",
         {},
         {"Host: h", "Connection: keep-alive", "Proxy-Connection: pc", "Accept: a", "User-Agent: ua"}},
        {"caller's fields keep their place and Accept",
         {"Accept: mine", "X: 1", "connection: close", "HOST: old"},
         {"Accept: mine", "X: 1", "connection: keep-alive", "HOST: h", "Proxy-Connection: pc",
          "User-Agent: ua"}},
        {"duplicate Host fields collapse",
         {"Host: a", "Host: b"},
         {"Host: h", "Connection: keep-alive", "Proxy-Connection: pc", "Accept: a", "User-Agent: ua"}},
    };
    // One policy serves every row, which shows that applyTo does not change the policy.
    JHttp11Policy policy("h");
    policy.setAccept("a");
    policy.setConnection("keep-alive");
    policy.setProxyConnection("pc");
    policy.setUserAgent("ua");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JHttpRequest request = requestWith(c.before);
        policy.applyTo(request);
        EXPECT_STREQ("HTTP/1.1", request.getVersion().c_str());
        EXPECT_EQ(c.after, headerTexts(request.getHeaders()));
    }
}

// setAccept(nullptr) clears the earlier "a", and an empty Connection is not sent either, so only
// "Host: " with its empty value remains.
TEST(JHttp11Policy, EmptyValuesAreNotSentButHostAlwaysIs) {
    JHttp11Policy policy("");
    policy.setAccept("a");
    policy.setAccept(nullptr);
    policy.setConnection("");
    JHttpRequest request = requestWith({});
    policy.applyTo(request);
    EXPECT_THAT(headerTexts(request.getHeaders()), ElementsAre("Host: "));
}

// Brackets are added only with two colons or more and no leading '['. "example:8080" has one colon
// and "[::1]:8443" starts with '[', so both stay as written.
TEST(JHttp11Policy, WritesIpv6HostsInBrackets) {
    const struct {
        const char* host;
        const char* field;
    } cases[] = {
        {"::1", "Host: [::1]"},
        {"fe80::1%en0", "Host: [fe80::1%en0]"},
        {"[::1]:8443", "Host: [::1]:8443"},
        {"example:8080", "Host: example:8080"},
        {"192.0.2.1", "Host: 192.0.2.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        JHttpRequest request = requestWith({});
        JHttp11Policy(c.host).applyTo(request);
        EXPECT_THAT(headerTexts(request.getHeaders()), ElementsAre(c.field));
    }
}

// In the second request the caller's User-Agent keeps first place, Connection is overwritten in
// place with "close", and Host and Accept are appended.
TEST(JHttp11BasicPolicy, SendsFixedValuesAndKeepsCallersUserAgent) {
    JHttpRequest plain = requestWith({});
    JHttp11BasicPolicy("server").applyTo(plain);
    EXPECT_STREQ("HTTP/1.1", plain.getVersion().c_str());
    EXPECT_THAT(headerTexts(plain.getHeaders()),
                ElementsAre("Host: server", "Connection: close", "Accept: */*",
                            "User-Agent: Mozilla/4.0 (compatible)"));

    JHttpRequest own = requestWith({"User-Agent: app/1", "Connection: keep-alive"});
    JHttp11BasicPolicy("server").applyTo(own);
    EXPECT_THAT(headerTexts(own.getHeaders()),
                ElementsAre("User-Agent: app/1", "Connection: close", "Host: server", "Accept: */*"));
}

}  // namespace
}  // namespace sockets::jhttp
