#include "sockets/jinet/utility/JUrlLogText.h"

#include <gtest/gtest.h>

namespace sockets::jinet {
namespace {

TEST(JUrlLogText, HidesTheCredentialsOfTheAuthorityOnly) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://wpad/proxy.pac", "http://wpad/proxy.pac"},
        {"http://alice:s3cret@wpad:8080/proxy.pac", "http://(secure)@wpad:8080/proxy.pac"},
        {"https://alice@wpad", "https://(secure)@wpad"},
        {"http://a@b:c@d@[::1]:81?x", "http://(secure)@[::1]:81?x"},
        {"http://wpad/files/a@b.pac", "http://wpad/files/a@b.pac"},
        {"http://wpad#a@b", "http://wpad#a@b"},
        {"alice:s3cret@wpad/proxy.pac", "(secure)@wpad/proxy.pac"},
        {"alice:s3cret@wpad/x://y", "(secure)@wpad/x://y"},
        {"file:///etc/proxy@x.pac", "file:///etc/proxy@x.pac"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(getUrlLogText(QDString(c.url)), c.shown);
    }
}

}  // namespace
}  // namespace sockets::jinet
