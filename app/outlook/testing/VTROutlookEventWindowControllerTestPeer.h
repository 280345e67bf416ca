// Test access to the desktop facts a VTROutlookEventWindowController asks for besides accessibility (the
// window list and the processes running Outlook), and to how long a paste waits for Outlook to come to the
// front. Test code only.
#pragma once

#include <chrono>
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
    static void setInFrontWait(VTROutlookEventWindowController& controller, std::chrono::milliseconds wait) {
        controller.inFrontWait_ = wait;
    }
};

}  // namespace app::outlook
