// The scripting command that clicks the start view's "Sign In" button as a user would.
#pragma once

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

class VTRClickSignInButton : public ScriptCommand {
public:
    explicit VTRClickSignInButton(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Logs "AppleScript: Click sign in"; then, while the popup shows the start view, clicks its button and
    // returns once the button's action has returned. A button not shown is not clicked.
    void performDefaultImplementation();
};

}  // namespace app::scripting
