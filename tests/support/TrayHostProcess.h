// A tray host for the desktop tests, on the display and session bus the test runs on: the gui harness's
// status-notifier watcher (tests/gui/harness/snwatcher.py under Debian's /usr/bin/python3) or trayer's
// XEmbed system tray. Stopped when it goes. Test code only; one owning thread.
#pragma once

#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class TrayHostProcess {
public:
    // Starts the watcher and returns once it owns its bus name; false when it does not come up.
    bool startWatcher();
    // Starts trayer; the caller waits until the tray owns the screen's tray selection.
    bool startXEmbedTray();
    // What the host printed, for a failure message.
    std::string output() const { return process_.output(); }

private:
    ChildProcess process_;  // the running host
};

}  // namespace qdtest
