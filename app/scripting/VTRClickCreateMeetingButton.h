// The scripting command that clicks the signed-in view's create button as a user would.
#pragma once

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

class VTRClickCreateMeetingButton : public ScriptCommand {
public:
    explicit VTRClickCreateMeetingButton(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Logs "AppleScript: Click create meeting"; then, while the popup shows the signed-in view, clicks its
    // create button and returns once the create flow's first step has returned (after an alert it shows
    // is dismissed). A button not shown is not clicked.
    void performDefaultImplementation();
};

}  // namespace app::scripting
