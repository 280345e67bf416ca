// The program's version as users and reports see it. A constant; safe on any thread.
#pragma once

namespace app::core {

struct AppVersion {
    // The short version: major, minor and patch numbers.
    static constexpr char kShortVersion[] = "1.0.0";
};

}  // namespace app::core
