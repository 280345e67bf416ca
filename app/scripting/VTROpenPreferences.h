// The scripting command that shows the preferences window, as the popup's Preferences entry does.
#pragma once

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

class VTROpenPreferences : public ScriptCommand {
public:
    explicit VTROpenPreferences(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Logs "AppleScript: Open preferences", then shows and refreshes the window.
    void performDefaultImplementation();
};

}  // namespace app::scripting
