// The scripting command that reads whether the signed-in view's create button is enabled.
#pragma once

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

class VTRIsCreateMeetingButtonEnabled : public ScriptCommand {
public:
    explicit VTRIsCreateMeetingButtonEnabled(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Queries the popup's state: the button's enabled flag while the signed-in view is shown, else false.
    bool performDefaultImplementation();
};

}  // namespace app::scripting
