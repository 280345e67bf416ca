#include "platform/proxyconfig/GnomeProxySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#ifdef QD_WITH_GSETTINGS
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#endif

namespace platform::proxyconfig {
namespace {

#ifdef QD_WITH_GSETTINGS

// Desktop settings of the test's own, in memory: nothing reaches the user's settings.
class GnomeProxySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            source != nullptr ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE)
                              : nullptr;
        if (schema == nullptr) {
            GTEST_SKIP() << "the desktop's proxy schema is not installed";
        }
        g_settings_schema_unref(schema);
        backend_ = g_memory_settings_backend_new();
    }
    void TearDown() override {
        if (backend_ != nullptr) {
            g_object_unref(backend_);
        }
    }

    void setString(const char* schema, const char* key, const char* value) {
        GSettings* settings = g_settings_new_with_backend(schema, backend_);
        ASSERT_TRUE(g_settings_set_string(settings, key, value));
        g_object_unref(settings);
    }
    void setInt(const char* schema, const char* key, int value) {
        GSettings* settings = g_settings_new_with_backend(schema, backend_);
        ASSERT_TRUE(g_settings_set_int(settings, key, value));
        g_object_unref(settings);
    }
    void setServer(const char* child, const char* host, int port) {
        const std::string schema = std::string("org.gnome.system.proxy.") + child;
        setString(schema.c_str(), "host", host);
        setInt(schema.c_str(), "port", port);
    }

    GSettingsBackend* backend_ = nullptr;
};

std::string describe(const std::optional<ProxyServer>& server) {
    if (!server) {
        return "-";
    }
    return server->host + ":" + std::to_string(server->port) + (server->enabled ? "" : " off");
}

std::string describe(const std::optional<AutoConfigUrl>& pac) {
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
    const Case cases[] = {
        {"none", "web:3128 off", ":0 off", "sox:1080 off", "http://wpad/p.pac off"},
        {"manual", "web:3128", ":0", "sox:1080", "http://wpad/p.pac off"},
        {"auto", "web:3128 off", ":0 off", "sox:1080 off", "http://wpad/p.pac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setString("org.gnome.system.proxy", "mode", c.mode);
        setString("org.gnome.system.proxy", "autoconfig-url", "http://wpad/p.pac");
        setServer("http", "web", 3128);
        setServer("https", "", 0);
        setServer("socks", "sox", 1080);
        ProxySettings settings;

        ASSERT_TRUE(readGnomeProxySettings(backend_, settings));

        EXPECT_EQ(describe(settings.http), c.http);
        EXPECT_EQ(describe(settings.https), c.https);
        EXPECT_EQ(describe(settings.socks), c.socks);
        EXPECT_EQ(describe(settings.pac), c.pac);
    }
}

TEST_F(GnomeProxySettingsTest, TheEnvironmentOverridesEntryByEntry) {
    setString("org.gnome.system.proxy", "mode", "manual");
    setServer("http", "web", 3128);
    setServer("https", "secure", 8443);
    const EnvironmentLookup lookup = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "https_proxy") {
            return std::string("http://user:secret@env:8080");
        }
        return std::nullopt;
    };
    ProxySettings settings;
    settings.socks = ProxyServer{"stale", 1, true};

    ASSERT_TRUE(readSystemProxySettings(backend_, lookup, settings));

    EXPECT_EQ(describe(settings.http), "web:3128");
    EXPECT_EQ(describe(settings.https), "env:8080");
    EXPECT_EQ(describe(settings.socks), ":0");
    EXPECT_EQ(describe(settings.pac), " off");
}

#endif

TEST(ProxySettings, AReplacedReaderAnswersUntilItsEnd) {
    {
        const ScopedProxySettingsReader replaced([](ProxySettings& out) {
            out.http = ProxyServer{"replaced", 1, true};
            return true;
        });
        ProxySettings settings;
        settings.socks = ProxyServer{"stale", 1, true};
        ASSERT_TRUE(readProxySettings(settings));
        ASSERT_TRUE(settings.http.has_value());
        EXPECT_EQ(settings.http->host, "replaced");
        EXPECT_FALSE(settings.socks.has_value());
    }
    const ScopedProxySettingsReader none([](ProxySettings&) { return false; });
    ProxySettings settings;
    EXPECT_FALSE(readProxySettings(settings));
}

}  // namespace
}  // namespace platform::proxyconfig
