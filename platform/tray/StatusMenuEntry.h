// One entry of the status item's menu: its label and what choosing it does (on the main thread).
#pragma once

#include <functional>
#include <string>

namespace platform::tray {

struct StatusMenuEntry {
    std::string label;
    std::function<void()> activate;
};

}  // namespace platform::tray
