// Test access to the desktop facts a VTROutlookEventWindowController asks for besides accessibility: the
// window list and the processes running Outlook. Test code only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/outlook/VTROutlookEventWindowController.h"

namespace app::outlook {

class VTROutlookEventWindowControllerTestPeer {
public:
    using WindowInfo = platform::desktop::WindowInfo;

    static void setWindowList(VTROutlookEventWindowController& controller, std::vector<WindowInfo> windows) {
        controller.windowList_ = [windows = std::move(windows)] { return windows; };
    }
    static void setOutlookProcesses(VTROutlookEventWindowController& controller,
                                    std::vector<pid_t> processes) {
        controller.outlookProcesses_ = [processes = std::move(processes)] { return processes; };
    }
};

}  // namespace app::outlook
