// Waiting for what the window manager and other applications do on their own time (a window coming to
// the front), where the desktop offers no event to wait on: the condition is asked again every 20 ms on
// the uptime clock until it holds or the bound has passed. Stateless; the calling thread waits.
#pragma once

#include <chrono>
#include <functional>

namespace app::outlook {

class DesktopWait {
public:
    // How often the condition is asked: every 20 ms.
    static constexpr std::chrono::milliseconds kPollInterval{20};

    // True as soon as condition holds (asked at once, then every kPollInterval); false once bound has
    // passed without it holding.
    static bool until(std::chrono::milliseconds bound, const std::function<bool()>& condition);
};

}  // namespace app::outlook
