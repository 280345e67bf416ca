// Test helper: desktop proxy settings of a test's own, in a GSettings memory backend, so that nothing
// reaches the user's settings. Built only with GIO. For test programs only.
#pragma once

#ifdef QD_WITH_GSETTINGS

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/proxyconfig/GnomeProxySettings.h"
#include "platform/proxyconfig/ProxySettings.h"

namespace platform::proxyconfig::testing {

class MemoryGnomeSettings {
public:
    MemoryGnomeSettings() {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            source != nullptr ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE)
                              : nullptr;
        if (schema != nullptr) {
            g_settings_schema_unref(schema);
            backend_ = g_memory_settings_backend_new();
        }
    }
    ~MemoryGnomeSettings() {
        if (backend_ != nullptr) {
            g_object_unref(backend_);
        }
    }
    MemoryGnomeSettings(const MemoryGnomeSettings&) = delete;
    MemoryGnomeSettings& operator=(const MemoryGnomeSettings&) = delete;

    // Null when the desktop's proxy schema is not installed: the caller skips.
    GSettingsBackend* backend() const { return backend_; }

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
    // child: "http", "https" or "socks".
    void setServer(const char* child, const char* host, int port) {
        const std::string schema = std::string("org.gnome.system.proxy.") + child;
        setString(schema.c_str(), "host", host);
        setInt(schema.c_str(), "port", port);
    }

    // A reader of these settings alone, without the environment's proxy variables, for a
    // ScopedProxySettingsReader; the settings must outlive it.
    ProxySettingsReader reader() const {
        return [backend = backend_](ProxySettings& out) {
            return readSystemProxySettings(
                backend, [](const char*) { return std::optional<std::string>(); }, out);
        };
    }

private:
    GSettingsBackend* backend_ = nullptr;  // null without the schema
};

}  // namespace platform::proxyconfig::testing

#endif
