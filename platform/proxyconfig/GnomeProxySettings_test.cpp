/*
 * Tests the GSettings proxy reader against an in-memory backend, and the replaceable reader behind
 * readProxySettings. The fixture skips every GSettings test when the proxy schema is not
 * installed. describeServer turns each entry into a short text ("host:port", " off" when disabled,
 * "-" when absent), so one comparison checks host, port and flag together.
 */
#include "platform/proxyconfig/GnomeProxySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/proxyconfig/testing/MemoryGnomeSettings.h"

namespace platform::proxyconfig {
namespace {

#ifdef QD_WITH_GSETTINGS

// Desktop settings of the test's own, in memory: nothing reaches the user's settings.
class GnomeProxySettingsTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp stops the test body from running, so backend_ is never null inside a
    // body.
    void SetUp() override {
        if (gnome_.backend() == nullptr) {
            GTEST_SKIP() << "the desktop's proxy schema is not installed";
        }
        backend_ = gnome_.backend();
    }

    void setString(const char* schema, const char* key, const char* value) {
        gnome_.setString(schema, key, value);
    }
    void setServer(const char* child, const char* host, int port) { gnome_.setServer(child, host, port); }

    testing::MemoryGnomeSettings gnome_;
    GSettingsBackend* backend_ = nullptr;
};

std::string describeServer(const std::optional<ProxyServer>& server) {
    if (!server) {
        return "-";
    }
    return server->host + ":" + std::to_string(server->port) + (server->enabled ? "" : " off");
}

std::string describeServer(const std::optional<AutoConfigUrl>& pac) {
    if (!pac) {
        return "-";
    }
    return pac->url + (pac->enabled ? "" : " off");
}

TEST_F(GnomeProxySettingsTest, TheModeTurnsTheEntriesOnOrOff) {
    struct Case {
        const char* mode;
        const char* http;
        const char* https;
        const char* socks;
        const char* pac;
    };
    // The same values under three modes: only "manual" enables the three servers and only "auto"
    // enables the address; the https child's empty host and port 0 show that empty values still
    // count as present.
    const Case cases[] = {
        {"none", "web:3128 off", ":0 off", "sox:1080 off", "http://wpad/p.pac off"},
        {"manual", "web:3128", ":0", "sox:1080", "http://wpad/p.pac off"},
        {"auto", "web:3128 off", ":0 off", "sox:1080 off", "http://wpad/p.pac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Every key is written again in each round on the shared backend, so no case depends on
        // the one before.
        setString("org.gnome.system.proxy", "mode", c.mode);
        setString("org.gnome.system.proxy", "autoconfig-url", "http://wpad/p.pac");
        setServer("http", "web", 3128);
        setServer("https", "", 0);
        setServer("socks", "sox", 1080);
        ProxySettings settings;

        ASSERT_TRUE(readGnomeProxySettings(backend_, settings));

        EXPECT_EQ(describeServer(settings.http), c.http);
        EXPECT_EQ(describeServer(settings.https), c.https);
        EXPECT_EQ(describeServer(settings.socks), c.socks);
        EXPECT_EQ(describeServer(settings.pac), c.pac);
    }
}

TEST_F(GnomeProxySettingsTest, TheEnvironmentOverridesEntryByEntry) {
    setString("org.gnome.system.proxy", "mode", "manual");
    setServer("http", "web", 3128);
    setServer("https", "secure", 8443);
    const EnvironmentLookup lookup = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "https_proxy") {
            return std::string("http://env:8080");
        }
        return std::nullopt;
    };
    ProxySettings settings;
    // This stale entry must be gone, since readSystemProxySettings empties out first; socks then
    // shows the unset child's empty host and port 0, enabled by the manual mode.
    settings.socks = ProxyServer{"stale", 1, true};

    ASSERT_TRUE(readSystemProxySettings(backend_, lookup, settings));

    EXPECT_EQ(describeServer(settings.http), "web:3128");
    // Only the https variable is set, so only that entry is replaced by the environment.
    EXPECT_EQ(describeServer(settings.https), "env:8080");
    EXPECT_EQ(describeServer(settings.socks), ":0");
    // No address was written, so the unset auto-configuration key reads as an empty address, which
    // is off outside auto mode.
    EXPECT_EQ(describeServer(settings.pac), " off");
}

#endif

TEST(ProxySettings, AReplacedReaderAnswersUntilItsEnd) {
    {
        const ScopedProxySettingsReader replaced([](ProxySettings& out) {
            out.http = ProxyServer{"replaced", 1, true};
            return true;
        });
        ProxySettings settings;
        // Set before reading to show that a replaced reader also gets an emptied snapshot.
        settings.socks = ProxyServer{"stale", 1, true};
        ASSERT_TRUE(readProxySettings(settings));
        ASSERT_TRUE(settings.http.has_value());
        EXPECT_EQ(settings.http->host, "replaced");
        EXPECT_FALSE(settings.socks.has_value());
    }
    // The first reader was put back to the machine's at the end of its scope; this one answers
    // false, so readProxySettings must answer false too.
    const ScopedProxySettingsReader none([](ProxySettings&) { return false; });
    ProxySettings settings;
    EXPECT_FALSE(readProxySettings(settings));
}

}  // namespace
}  // namespace platform::proxyconfig
