#include "sockets/jinet/connect/JSpecAuthHelpers.h"

#include <gtest/gtest.h>

namespace sockets::jinet {
namespace {

TEST(JSpecAuthHelpers, ExtractRealm) {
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

}  // namespace
}  // namespace sockets::jinet
