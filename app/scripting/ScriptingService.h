// The scripting commands on the session bus: the object "/com/harlow/PalvoScheduler/Scripting" with the
// interface "com.harlow.PalvoScheduler.Scripting", registered on the application's own connection (so
// under the application's own name). Six methods, none taking input, each performed by its command on the
// main thread:
//   OpenPreferences(), ClickSignInButton(), ClickCreateMeetingButton(),
//   GetCreateMeetingButtonText() -> s, IsCreateMeetingButtonEnabled() -> b, GetPopoverState() -> s
// ("" when the current view has no state). A call is answered once its command has returned: a click
// that shows a modal alert is answered when the alert is dismissed, and the alert's own loop serves
// further calls meanwhile.
//
// Register it on the main thread, whose main context then serves the calls; the popup must outlive it.
#pragma once

typedef struct _GDBusConnection GDBusConnection;

namespace app::popover {
class PopoverHost;
}

namespace app::scripting {

class ScriptingService {
public:
    static constexpr char kObjectPath[] = "/com/harlow/PalvoScheduler/Scripting";
    static constexpr char kInterface[] = "com.harlow.PalvoScheduler.Scripting";

    explicit ScriptingService(popover::PopoverHost& popover) : popover_(popover) {}
    // Unregisters the object.
    ~ScriptingService();
    ScriptingService(const ScriptingService&) = delete;
    ScriptingService& operator=(const ScriptingService&) = delete;

    // Registers the object on connection, which it keeps a reference of; false with a log line when there
    // is no connection or the bus refuses (the path is taken). Registering again first unregisters.
    bool registerOn(GDBusConnection* connection);
    // Takes the object off its connection; nothing when it is not registered.
    void unregister();

private:
    popover::PopoverHost& popover_;          // raw, not owned
    GDBusConnection* connection_ = nullptr;  // owned reference while registered
    unsigned registration_ = 0;              // 0 when not registered
};

}  // namespace app::scripting
