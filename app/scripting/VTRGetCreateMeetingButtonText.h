// The scripting command that reads the title of the signed-in view's create button.
#pragma once

#include <string>

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

class VTRGetCreateMeetingButtonText : public ScriptCommand {
public:
    explicit VTRGetCreateMeetingButtonText(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Logs "AppleScript: Get current create meeting button text", then queries the popup's state: the
    // button's title while the signed-in view is shown, else "Hidden".
    std::string performDefaultImplementation();
};

}  // namespace app::scripting
