// Connecting to a D-Bus message bus with a connection of our own (not GIO's shared one, which ends the
// process when its bus goes away). Free functions, safe on any thread.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/logline/LogLine.h"

namespace platform::desktop {

// The bus daemon's own name and object, and the interface of properties.
constexpr char kBusDaemon[] = "org.freedesktop.DBus";
constexpr char kBusDaemonPath[] = "/org/freedesktop/DBus";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

using BusConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;

// A connection to the bus at address, or to the session bus when address is empty; null, with a log
// line naming the cause, when it cannot be made.
BusConnectionPtr connectBus(const std::string& address, const logline::LogLine& log);

}  // namespace platform::desktop
