// The program's version as users and reports see it. A constant; safe on any thread.
#pragma once

namespace app::core {

struct AppVersion {
    // The short version: major, minor and patch numbers.
    static constexpr char kShortVersion[] = "1.0.0";
    // The build of that version, counted from 1.
    static constexpr char kBuildVersion[] = "1";
};

}  // namespace app::core
