// What every scripting command shares: the popup it drives (the application's popup controller). A command
// is made for one request and performed once, on the main thread, between other main-thread work.
#pragma once

namespace app::popover {
class PopoverHost;
}

namespace app::scripting {

class ScriptCommand {
protected:
    explicit ScriptCommand(popover::PopoverHost& popover) : popover_(popover) {}

    popover::PopoverHost& popover_;  // raw, not owned
};

}  // namespace app::scripting
