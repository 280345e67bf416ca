/*
 * Reads the desktop's proxy configuration from GSettings and merges it with the environment's
 * proxy variables. SchemaSettings opens one schema through the given backend, but only after
 * finding it in the default schema source, and it answers a key only when the schema declares that
 * key with the expected type. readServer uses it for each child schema, and readGnomeProxySettings
 * uses it for the parent schema's mode and auto-configuration address. readSystemProxySettings
 * empties the snapshot, fills it from the desktop, then lets applyEnvironmentProxies override it.
 * Without QD_WITH_GSETTINGS the desktop reader always answers false.
 */
#include "platform/proxyconfig/GnomeProxySettings.h"

#ifdef QD_WITH_GSETTINGS
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#endif

#include <optional>
#include <string>

namespace platform::proxyconfig {

#ifdef QD_WITH_GSETTINGS

namespace {

constexpr char kProxySchema[] = "org.gnome.system.proxy";
constexpr char kModeKey[] = "mode";
constexpr char kAutoConfigKey[] = "autoconfig-url";
constexpr char kHostKey[] = "host";
constexpr char kPortKey[] = "port";
constexpr char kManualMode[] = "manual";
constexpr char kAutoMode[] = "auto";

// One schema's settings; the schema is looked up first, since opening a missing one aborts.
class SchemaSettings {
public:
    // The lookup is recursive (TRUE), so the parents of the default source are searched too; on
    // any miss both pointers stay null and isOpen answers false.
    SchemaSettings(const char* id, GSettingsBackend* backend) {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr) {
            return;
        }
        schema_ = g_settings_schema_source_lookup(source, id, TRUE);
        if (schema_ != nullptr) {
            // The null path takes the schema's own path, and a null backend means the default one.
            settings_ = g_settings_new_full(schema_, backend, nullptr);
        }
    }
    ~SchemaSettings() {
        if (settings_ != nullptr) {
            g_object_unref(settings_);
        }
        if (schema_ != nullptr) {
            g_settings_schema_unref(schema_);
        }
    }
    SchemaSettings(const SchemaSettings&) = delete;
    SchemaSettings& operator=(const SchemaSettings&) = delete;

    bool isOpen() const { return settings_ != nullptr; }

    // The key's value when the schema has the key with that type.
    std::optional<std::string> getString(const char* key) const {
        if (!hasKey(key, G_VARIANT_TYPE_STRING)) {
            return std::nullopt;
        }
        gchar* value = g_settings_get_string(settings_, key);
        std::string text = value != nullptr ? value : "";
        g_free(value);
        return text;
    }
    std::optional<int32_t> getInt(const char* key) const {
        if (!hasKey(key, G_VARIANT_TYPE_INT32)) {
            return std::nullopt;
        }
        return g_settings_get_int(settings_, key);
    }

private:
    // The declaration and the value type are checked before any g_settings_get_* call, because
    // asking GIO for a missing key or the wrong type is a critical error; a closed schema answers
    // false for every key.
    bool hasKey(const char* key, const GVariantType* type) const {
        if (settings_ == nullptr || !g_settings_schema_has_key(schema_, key)) {
            return false;
        }
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema_, key);
        const bool matches = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), type);
        g_settings_schema_key_unref(schemaKey);
        return matches;
    }

    GSettingsSchema* schema_ = nullptr;  // owned; null when the schema is not installed
    GSettings* settings_ = nullptr;      // owned; null when the schema is not installed
};

// The child schema's proxy; nothing when the child is not installed or lacks a key.
std::optional<ProxyServer> readServer(const char* child, GSettingsBackend* backend, bool enabled) {
    // The child's id is the parent's plus its name, for example "org.gnome.system.proxy.http"; a
    // missing child leaves settings closed and both reads empty.
    const SchemaSettings settings((std::string(kProxySchema) + "." + child).c_str(), backend);
    const std::optional<std::string> host = settings.getString(kHostKey);
    const std::optional<int32_t> port = settings.getInt(kPortKey);
    // Both host and port are needed, yet an empty host with port 0 still counts as a server.
    if (!host || !port) {
        return std::nullopt;
    }
    return ProxyServer{*host, *port, enabled};
}

}  // namespace

bool readGnomeProxySettings(GSettingsBackend* backend, ProxySettings& settings) {
    const SchemaSettings proxy(kProxySchema, backend);
    if (!proxy.isOpen()) {
        return false;
    }
    // A missing or mistyped mode reads as empty, which is neither manual nor auto, so every entry
    // is reported off.
    const std::string mode = proxy.getString(kModeKey).value_or("");
    const bool manual = mode == kManualMode;
    // Each child entry is overwritten, or set to nothing when its schema or keys are missing, so
    // no earlier value survives.
    settings.http = readServer("http", backend, manual);
    settings.https = readServer("https", backend, manual);
    settings.socks = readServer("socks", backend, manual);
    // pac is cleared first so that it stays empty when the key is missing; its enabled flag
    // follows only the auto mode, apart from manual.
    settings.pac.reset();
    if (const std::optional<std::string> url = proxy.getString(kAutoConfigKey)) {
        settings.pac = AutoConfigUrl{*url, mode == kAutoMode};
    }
    return true;
}

#else

bool readGnomeProxySettings(GSettingsBackend*, ProxySettings&) {
    return false;
}

#endif

bool readSystemProxySettings(GSettingsBackend* backend, const EnvironmentLookup& lookup, ProxySettings& out) {
    // Emptied before either source runs, so a value the caller left in out never survives.
    out = ProxySettings();
    const bool desktop = readGnomeProxySettings(backend, out);
    // This runs even when the desktop answered, and after it, so each variable that is set
    // overrides the desktop's entry; the result is true when either source supplied settings.
    const bool environment = applyEnvironmentProxies(lookup, out);
    return desktop || environment;
}

}  // namespace platform::proxyconfig
