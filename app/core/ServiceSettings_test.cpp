/*
 * Checks that ServiceSettings::load keeps a well-formed value of each setting and otherwise falls
 * back to the built-in default with exactly one log line. It also checks that printableLines never
 * shows the client secret. The fixture builds the fake folders first and the defaults after them,
 * so every test starts with no setting stored.
 */
#include "app/core/ServiceSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/core/AuthSettings.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::core {
namespace {

using platform::prefs::PrefValue;

class ServiceSettingsTest : public ::testing::Test {
protected:
    platform::testing::FakeTree tree_;
    // Members are built in declaration order, so the fake tree exists before its paths are handed
    // to the preferences folders, and those are in place before defaults_ is made.
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults_{AppLog::sink()};
};

TEST_F(ServiceSettingsTest, DefaultsWithoutSettings) {
    AppLog::Capture capture;
    const ServiceSettings settings = ServiceSettings::load(defaults_);
    EXPECT_EQ(settings.apiHost(), "api.palvo.example");
    EXPECT_EQ(settings.contentHost(), "content.palvo.example");
    EXPECT_EQ(settings.accountHost(), "account.palvo.example");
    // Only the default client identifier's length, 32 characters, is checked, not its value.
    EXPECT_EQ(settings.clientID().size(), 32u);
    EXPECT_TRUE(capture.lines().empty());

    // The port 49152 reappears in the redirect address, while the grant, token and revoke
    // addresses are all built on apiHost.
    const AuthSettings auth(settings, 49152);
    EXPECT_EQ(auth.clientID(), settings.clientID());
    EXPECT_EQ(auth.authGrantURI(), "https://api.palvo.example/oauth/v1.1/authorize");
    EXPECT_EQ(auth.authTokenURI(), "https://api.palvo.example/oauth/v1.1/access_token");
    EXPECT_EQ(auth.revokeURI(), "https://api.palvo.example/oauth/v1.1/revoke");
    EXPECT_EQ(auth.redirectURI(), "http://127.0.0.1:49152/builds/calendarintegration/mac/PLV/SignedIn.html");
}

TEST_F(ServiceSettingsTest, AHostSettingIsHostAndPortOrTheDefault) {
    const struct {
        const char* name;
        PrefValue value;
        const char* inForce;
    } cases[] = {
        {"name", PrefValue::text("api.test.example"), "api.test.example"},
        {"name and port", PrefValue::text("host:8443"), "host:8443"},
        {"IPv4 and port", PrefValue::text("127.0.0.1:8443"), "127.0.0.1:8443"},
        {"IPv6 and port", PrefValue::text("[::1]:8443"), "[::1]:8443"},
        {"IPv6", PrefValue::text("[::1]"), "[::1]"},
        {"scheme", PrefValue::text("https://host"), "api.palvo.example"},
        {"path", PrefValue::text("host/api"), "api.palvo.example"},
        {"user part", PrefValue::text("user:pw@host"), "api.palvo.example"},
        {"empty", PrefValue::text(""), "api.palvo.example"},
        {"port 0", PrefValue::text("host:0"), "api.palvo.example"},
        {"port too big", PrefValue::text("host:65536"), "api.palvo.example"},
        {"empty port", PrefValue::text("host:"), "api.palvo.example"},
        {"IPv6 without brackets", PrefValue::text("::1"), "api.palvo.example"},
        {"bad IPv6", PrefValue::text("[::g]:1"), "api.palvo.example"},
        {"blank", PrefValue::text("host name"), "api.palvo.example"},
        {"query", PrefValue::text("host?x"), "api.palvo.example"},
        {"not text", PrefValue::number(1), "api.palvo.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaults_.set("ServiceAPIHost", c.value));
        // The capture starts after the set, so only the lines written by load are compared.
        AppLog::Capture capture;
        EXPECT_EQ(ServiceSettings::load(defaults_).apiHost(), c.inForce);
        // A case counts as refused when the default is in force; that holds because no case sets
        // the default itself. The refusal line names the setting and the default, never the
        // rejected value.
        const bool kept = std::string(c.inForce) != "api.palvo.example";
        const std::vector<std::string> refused = {
            "Setting ServiceAPIHost is not host[:port]; using the default api.palvo.example"};
        EXPECT_EQ(capture.lines(), kept ? std::vector<std::string>{} : refused);
    }
}

TEST_F(ServiceSettingsTest, OutlookIsLookedForInAbsoluteFoldersOrInTheDefault) {
    using Folders = std::vector<std::string>;
    const struct {
        const char* name;
        PrefValue value;
        Folders inForce;
    } cases[] = {
        {"one", PrefValue::text("/Applications"), {"/Applications"}},
        {"several", PrefValue::text("/opt:/home/me/Applications:/"), {"/opt", "/home/me/Applications", "/"}},
        {"a relative one", PrefValue::text("/opt:Applications"), {"/opt"}},
        {"an empty one", PrefValue::text("/opt::/srv"), {"/opt"}},
        {"a colon at the end", PrefValue::text("/srv:"), {"/opt"}},
        {"empty", PrefValue::text(""), {"/opt"}},
        {"not text", PrefValue::number(1), {"/opt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A single bad folder rejects the whole setting: "/opt:Applications" and "/opt::/srv" both
        // give the default {"/opt"}, and "/srv:" does too, since its trailing colon leaves an
        // empty folder.
        ASSERT_TRUE(defaults_.set("OutlookApplicationFolders", c.value));
        AppLog::Capture capture;
        EXPECT_EQ(ServiceSettings::load(defaults_).outlookApplicationFolders(), c.inForce);
        // A log line is expected exactly when the default is in force.
        EXPECT_EQ(capture.lines().empty(), c.inForce != Folders{"/opt"});
    }
    // A removed setting gives the default silently, and printableLines shows the folders in force.
    ASSERT_TRUE(defaults_.remove("OutlookApplicationFolders"));
    EXPECT_EQ(ServiceSettings::load(defaults_).outlookApplicationFolders(), Folders{"/opt"});
    const std::vector<std::string> lines = ServiceSettings::printableLines(defaults_);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OutlookApplicationFolders: /opt"), lines.end());
}

TEST_F(ServiceSettingsTest, TheClientSecretIsOnlyEverShownAsSecure) {
    const std::string secret = "s3cr3t-client-value";
    ASSERT_TRUE(defaults_.set("OAuthClientSecret", PrefValue::text(secret)));
    ASSERT_TRUE(defaults_.set("OAuthClientID", PrefValue::text("abcDEF0123456789abcDEF0123456789")));
    // The secret is also put inside a host value that is rejected for its scheme, so the refusal
    // log line is checked for not echoing it.
    ASSERT_TRUE(defaults_.set("ServiceWebHost", PrefValue::text("https://" + secret)));
    AppLog::Capture capture;
    const ServiceSettings settings = ServiceSettings::load(defaults_);
    EXPECT_EQ(settings.clientID(), "abcDEF0123456789abcDEF0123456789");
    const std::vector<std::string> lines = ServiceSettings::printableLines(defaults_);
    // There are ten lines: the seven hosts, the client identifier, the folders and the secret,
    // with ServiceAPIHost first and the secret last.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "ServiceAPIHost: api.palvo.example");
    EXPECT_EQ(lines.back(), "OAuthClientSecret: (secure)");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    ASSERT_TRUE(defaults_.remove("OAuthClientSecret"));
    // Once removed, the secret shows as "(not set)".
    EXPECT_EQ(ServiceSettings::printableLines(defaults_).back(), "OAuthClientSecret: (not set)");
}

}  // namespace
}  // namespace app::core
