// The desktop's proxy settings, read with GSettings from the schema "org.gnome.system.proxy" ("mode",
// "autoconfig-url") and its children ".http", ".https" and ".socks" ("host", "port"). The mode "manual"
// turns the three proxies on and any other mode reports them off; "auto" turns the auto-configuration
// address on. The credentials keys are never read. Built only when the layer has GIO; without it no
// schema is ever found. Safe on any thread.
#pragma once

#include "platform/proxyconfig/EnvironmentProxies.h"
#include "platform/proxyconfig/ProxySettings.h"

// GIO's settings storage, opaque here.
typedef struct _GSettingsBackend GSettingsBackend;

namespace platform::proxyconfig {

// The four entries into settings, replacing what they held, read through backend (null: the
// desktop's own). False, settings untouched, when the schema is not installed.
bool readGnomeProxySettings(GSettingsBackend* backend, ProxySettings& settings);

// The machine's snapshot from the desktop's settings through backend and the environment through
// lookup: readProxySettings without its replacement.
bool readSystemProxySettings(GSettingsBackend* backend, const EnvironmentLookup& lookup, ProxySettings& out);

}  // namespace platform::proxyconfig
