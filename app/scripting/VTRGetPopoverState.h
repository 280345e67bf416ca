// The scripting command that names the popup's current view, and the state query the button readers
// share with it.
#pragma once

#include <optional>
#include <string>

#include "app/scripting/ScriptCommand.h"

namespace app::scripting {

// The popup is not shown.
inline constexpr char POPOVERSTATE_HIDDEN[] = "Hidden";
// The popup shows the signed-in view.
inline constexpr char POPOVERSTATE_SIGNEDIN[] = "SignedIn";

class VTRGetPopoverState : public ScriptCommand {
public:
    // The start view.
    static constexpr char kSignedOut[] = "SignedOut";
    // The sign-in view.
    static constexpr char kOAuth[] = "OAuth";

    explicit VTRGetPopoverState(popover::PopoverHost& popover) : ScriptCommand(popover) {}

    // Logs "AppleScript: Get current view name"; then "Hidden" while the popup is not shown, else the
    // state of the current view's class, or none for another class or no view.
    static std::optional<std::string> getCurrentView(popover::PopoverHost& popover);

    std::optional<std::string> performDefaultImplementation();
};

}  // namespace app::scripting
