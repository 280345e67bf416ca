/*
 * Logs, then shows the preferences window through the host, whether or not the popup is visible.
 */
#include "app/scripting/VTROpenPreferences.h"

#include "app/core/AppLog.h"
#include "app/popover/PopoverHost.h"

namespace app::scripting {

void VTROpenPreferences::performDefaultImplementation() {
    core::AppLog::line("AppleScript: Open preferences");
    popover_.showPreferencesWindow();
}

}  // namespace app::scripting
