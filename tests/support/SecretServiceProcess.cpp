/*
 * Brings up a private D-Bus session with an unlocked gnome-keyring in a throwaway home folder,
 * then points this process's DBUS_SESSION_BUS_ADDRESS at that bus. A second start finds _folder
 * set and fails.
 */
#include "tests/support/SecretServiceProcess.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

constexpr char kBusPrefix[] = "bus=";

// Unlocks (and so makes) the login keyring, says the bus address, then keeps the session open until
// its input closes.
constexpr char kSessionScript[] =
    "printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1; "
    "echo \"bus=$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null";

}  // namespace

SecretServiceProcess::~SecretServiceProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool SecretServiceProcess::start() {
    if (!_folder.empty() || !makeTemporaryFolder("qd-keyring", _folder)) {
        return false;
    }
    const std::string runtime = _folder + "/run";
    if (::mkdir(runtime.c_str(), 0700) != 0) {
        return false;
    }
    // env sets the home and XDG folders inside the temporary folder and empties the display
    // variables before running dbus-run-session, whose shell prints the bus address.
    if (!_process.start(
            "env", {"HOME=" + _folder, "XDG_DATA_HOME=" + _folder + "/data",
                    "XDG_CONFIG_HOME=" + _folder + "/config", "XDG_RUNTIME_DIR=" + runtime,
                    "DISPLAY=", "WAYLAND_DISPLAY=", "dbus-run-session", "--", "sh", "-c", kSessionScript})) {
        return false;
    }
    std::string line;
    if (!_process.waitForLine(kBusPrefix, line)) {
        return false;
    }
    // sizeof counts the terminating zero, so this drops the four characters of "bus=". An empty
    // address counts as a failure.
    const std::string address = line.substr(sizeof(kBusPrefix) - 1);
    return !address.empty() && ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1) == 0;
}

}  // namespace qdtest
