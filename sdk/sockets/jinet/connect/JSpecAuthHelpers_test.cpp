/*
 * Checks extractRealm against a table of challenges, comparing each result as C text. Also checks
 * getCredentialsPartyId for a proxied spec, a transparent one, and a transparent one with no
 * target.
 */
#include "sockets/jinet/connect/JSpecAuthHelpers.h"

#include <gtest/gtest.h>

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {
namespace {

TEST(JSpecAuthHelpers, ExtractRealm) {
    // The table covers quoted values with commas, unquoted values ended by a comma or CR, a realm
    // after other parameters, unclosed quotes running to the end, exact-case matching of realm=,
    // and challenges with no parameter part.
    const struct {
        const char* challenge;
        const char* realm;
    } cases[] = {
        {"Basic realm=\"Corporate Proxy\"", "Corporate Proxy"},
        {"Basic realm=proxy, charset=\"UTF-8\"", "proxy"},
        {"Digest realm=\"a, b\", nonce=\"x\"", "a, b"},
        {"Basic  \r\n realm=lined\r\nnext", "lined"},
        {"Basic charset=\"UTF-8\", realm=\"late\"", "late"},
        {"Basic realm=\"unclosed", "unclosed"},
        {"Basic realm=open", "open"},
        {"Basic realm=", ""},
        {"Basic realm=\"", ""},
        {"Basic", ""},
        {"Basic ", ""},
        {"Basic Realm=\"capital\"", ""},
        {"Basic REALM=x", ""},
        {"realm=\"first token\"", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.challenge);
        EXPECT_STREQ(extractRealm(QDString(c.challenge)).c_str(), c.realm);
    }
}

TEST(JSpecAuthHelpers, TheCredentialsPartyOfATransparentProxyIsTheTargetsOwnAddress) {
    const JAddress target(nullptr, QDString("server.test"), 0x0A000001u, jscheduler::IPV6{});
    JConnectionSpec viaProxy;
    viaProxy.type = eConnectionHttpProxy;
    viaProxy.proxy = JProxyDescriptor(1, QDString("proxy.test"), 0x0A000002u, jscheduler::IPV6{}, 3128);
    JConnectionSpec transparent;
    transparent.type = eConnectionTransparentProxy;
    EXPECT_STREQ(getCredentialsPartyId(viaProxy, &target).c_str(), "proxy.test : 3128");
    // The transparent party is the target's host at kTransparentProxyPort rather than a proxy, so
    // it reads "server.test : 80".
    EXPECT_STREQ(getCredentialsPartyId(transparent, &target).c_str(), "server.test : 80");
    EXPECT_STREQ(getCredentialsPartyId(transparent, nullptr).c_str(), "");
}

}  // namespace
}  // namespace sockets::jinet
