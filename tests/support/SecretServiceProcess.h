// A Secret Service as a test peer: a private session bus (dbus-run-session) with gnome-keyring's secrets
// component on it, its login keyring made and unlocked with the password "test" in a home folder of its
// own, no display needed. The bus address goes to this process's DBUS_SESSION_BUS_ADDRESS, so start it
// before the first D-Bus use of the process (one per test process). Stopped, with its folder removed,
// when the object goes. Test code only; one owning thread.
//
//     qdtest::SecretServiceProcess keyring;
//     ASSERT_TRUE(keyring.start()) << keyring.process().output();
#pragma once

#include <string>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class SecretServiceProcess {
public:
    SecretServiceProcess() = default;
    // Stops the bus and the keyring daemon and removes the folder.
    ~SecretServiceProcess();
    SecretServiceProcess(const SecretServiceProcess&) = delete;
    SecretServiceProcess& operator=(const SecretServiceProcess&) = delete;

    // Starts the bus and the unlocked keyring and points DBUS_SESSION_BUS_ADDRESS at the bus; false when
    // they do not come up (the output then says why).
    bool start();
    // The home folder of the keyring daemon; empty before a successful start.
    const std::string& home() const { return _folder; }
    ChildProcess& process() { return _process; }

private:
    ChildProcess _process;
    std::string _folder;  // the temporary home folder; empty when none
};

}  // namespace qdtest
