/*
 * Serves the six scripting methods on the session bus. registerOn hands GIO three things: the
 * parsed interface description, a vtable whose only method handler is onScriptingCall, and the
 * popup host's address as user data. performScriptingMethod matches each incoming call by name,
 * builds the matching command around the host, runs it and turns its result into the reply tuple.
 * The bus checks each call against the description before the handler runs, so the handler never
 * sees arguments. A registration holds a connection reference and an id; unregister clears both
 * together, and the destructor calls it too.
 */
#include "app/scripting/ScriptingService.h"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/core/AppLog.h"
#include "app/scripting/VTRClickCreateMeetingButton.h"
#include "app/scripting/VTRClickSignInButton.h"
#include "app/scripting/VTRGetCreateMeetingButtonText.h"
#include "app/scripting/VTRGetPopoverState.h"
#include "app/scripting/VTRIsCreateMeetingButtonEnabled.h"
#include "app/scripting/VTROpenPreferences.h"

namespace app::scripting {
namespace {

// The bus checks every call against it: an unknown method, or any argument, is refused before a command
// is made.
constexpr char kScriptingIntrospection[] =
    "<node>"
    "  <interface name='com.harlow.PalvoScheduler.Scripting'>"
    "    <method name='OpenPreferences'/>"
    "    <method name='ClickSignInButton'/>"
    "    <method name='ClickCreateMeetingButton'/>"
    "    <method name='GetCreateMeetingButtonText'><arg type='s' direction='out'/></method>"
    "    <method name='IsCreateMeetingButtonEnabled'><arg type='b' direction='out'/></method>"
    "    <method name='GetPopoverState'><arg type='s' direction='out'/></method>"
    "  </interface>"
    "</node>";

GDBusInterfaceInfo* scriptingInterfaceInfo() {
    // Parsed once, kept for the process: the same description serves every registration.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kScriptingIntrospection, nullptr);
    // The description holds exactly one interface, so index 0 is it.
    return node->interfaces[0];
}

// The command's result as the method's reply: nullptr for the methods without one.
GVariant* performScriptingMethod(popover::PopoverHost& popover, const char* method) {
    // Each command is built, run and dropped within its branch. The void ones leave the reply
    // nullptr, which g_dbus_method_invocation_return_value answers as the empty tuple "()".
    if (std::strcmp(method, "OpenPreferences") == 0) {
        VTROpenPreferences(popover).performDefaultImplementation();
    } else if (std::strcmp(method, "ClickSignInButton") == 0) {
        VTRClickSignInButton(popover).performDefaultImplementation();
    } else if (std::strcmp(method, "ClickCreateMeetingButton") == 0) {
        VTRClickCreateMeetingButton(popover).performDefaultImplementation();
    } else if (std::strcmp(method, "GetCreateMeetingButtonText") == 0) {
        const std::string title = VTRGetCreateMeetingButtonText(popover).performDefaultImplementation();
        return g_variant_new("(s)", title.c_str());
    } else if (std::strcmp(method, "IsCreateMeetingButtonEnabled") == 0) {
        const bool enabled = VTRIsCreateMeetingButtonEnabled(popover).performDefaultImplementation();
        return g_variant_new("(b)", enabled ? TRUE : FALSE);
    } else if (std::strcmp(method, "GetPopoverState") == 0) {
        const std::optional<std::string> state = VTRGetPopoverState(popover).performDefaultImplementation();
        // A view of no known kind gives no state, and that is sent as the empty string, so the
        // caller sees ('',).
        return g_variant_new("(s)", state.value_or("").c_str());
    }
    return nullptr;
}

void onScriptingCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer popover) {
    // The command runs to its end first (a modal alert's loop included); only then is the caller answered.
    GVariant* reply = performScriptingMethod(*static_cast<popover::PopoverHost*>(popover), method);
    g_dbus_method_invocation_return_value(invocation, reply);
}

// Only method calls are handled; no property getter or setter is given.
const GDBusInterfaceVTable kScriptingVTable = {&onScriptingCall, nullptr, nullptr, {}};

}  // namespace

ScriptingService::~ScriptingService() {
    unregister();
}

bool ScriptingService::registerOn(GDBusConnection* connection) {
    // An earlier registration is dropped first, so a failed re-registration leaves the service
    // unregistered.
    unregister();
    if (connection == nullptr) {
        // The application is on no bus (the session bus was not reachable).
        core::AppLog::write("Scripting: cannot serve %s: no session bus", kObjectPath);
        return false;
    }
    GError* error = nullptr;
    // &popover_ is the host's address, which onScriptingCall casts back. No free function is given
    // because the service does not own the host.
    const unsigned id = g_dbus_connection_register_object(connection, kObjectPath, scriptingInterfaceInfo(),
                                                          &kScriptingVTable, &popover_, nullptr, &error);
    if (id == 0) {
        core::AppLog::write("Scripting: cannot serve %s: %s", kObjectPath,
                            error != nullptr ? error->message : "(null)");
        g_clear_error(&error);
        return false;
    }
    // These are kept only on success, so a nonzero registration_ means connection_ holds a
    // reference for unregister to release.
    connection_ = static_cast<GDBusConnection*>(g_object_ref(connection));
    registration_ = id;
    return true;
}

void ScriptingService::unregister() {
    if (registration_ == 0) {
        return;
    }
    g_dbus_connection_unregister_object(connection_, registration_);
    g_clear_object(&connection_);
    registration_ = 0;
}

}  // namespace app::scripting
