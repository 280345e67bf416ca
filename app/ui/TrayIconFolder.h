// A folder on disk holding the application's icon as a file, for tray hosts, which run in another process
// and cannot read the program's compiled-in resources: "<user runtime folder>/palvo-scheduler-icons/
// plv-icon.svg", the folder owner-only. Main thread only.
#pragma once

#include <string>

namespace app::ui {

class TrayIconFolder {
public:
    // Writes the icon (again) and answers the folder; empty, with a log line, when it cannot be written.
    static std::string prepare();
};

}  // namespace app::ui
