// The windows on screen, front to back, for telling which application is in front: each with its
// number, owner name (the window class), owner process, title, bounds and layer. Desktop elements,
// hidden windows and other workspaces' windows are left out. Stateless; any thread (the main thread and
// the Outlook observer's).
#pragma once

#include <vector>

#include "platform/desktop/WindowInfo.h"

namespace app::outlook {

class CGDelegate {
public:
    // The list, front to back; empty without a display or window manager (with a log line).
    static std::vector<platform::desktop::WindowInfo> WindowListCopyWindowInfo();
};

}  // namespace app::outlook
