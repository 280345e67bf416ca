// How the program names itself to users and to the desktop. Constants; safe on any thread.
#pragma once

namespace app::core {

struct AppIdentity {
    // The program's name as windows, the autostart entry and reports show it.
    static constexpr char kName[] = "Palvo Scheduler";
    // The legal line of the about window.
    static constexpr char kCopyright[] = "Copyright \u00a9 2026 Harlow. All rights reserved.";
    // The program's file name, which also names its desktop files and its shared data folder.
    static constexpr char kProgramName[] = "palvo-scheduler";
};

}  // namespace app::core
