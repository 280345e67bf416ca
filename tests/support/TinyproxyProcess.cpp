/*
 * Writes a tinyproxy configuration into the object's own temporary folder and runs tinyproxy on it
 * until it logs that it accepts connections. start lets startOnFreePort choose the port, handing
 * it _port and a call to startOn; startOpen calls startOn once with the caller's address and port.
 * Both refuse to run twice and share startOn, which writes the configuration again before each
 * launch. The destructor stops the process before it removes the folder.
 */
#include "tests/support/TinyproxyProcess.h"

#include <filesystem>

#include "tests/support/PeerStartup.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// tinyproxy logs this once it listens.
constexpr char kReadyNotice[] = "Accepting connections";

// Without "ConnectPort" lines, CONNECT reaches every port. "User" and "Group" only apply when it
// starts as root; messages go to its standard error, since no log file is named.
std::string configuration(const std::filesystem::path& folder, const std::string& address, uint16_t port,
                          const std::string& user, const std::string& password) {
    // The BasicAuth line appears only for a non-empty user, so startOpen's empty user gives an
    // open proxy; user and password go in unquoted, so a blank would split them.
    return "User nobody\n"
           "Group nogroup\n"
           "Listen " +
           address +
           "\n"
           "Port " +
           std::to_string(port) +
           "\n"
           "Timeout 600\n"
           "MaxClients 16\n"
           "LogLevel Info\n"
           "PidFile \"" +
           (folder / "tinyproxy.pid").string() + "\"\n" +
           (user.empty() ? std::string() : "BasicAuth " + user + " " + password + "\n");
}

}  // namespace

// Stopping first means tinyproxy no longer uses its configuration and pid file when the folder
// goes.
TinyproxyProcess::~TinyproxyProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool TinyproxyProcess::start(const std::string& user, const std::string& password) {
    // A non-empty folder stays behind even after a failed start, so any second call fails, whether
    // or not the first one succeeded.
    if (_port != 0 || !_folder.empty() || !makeTemporaryFolder("qd-tinyproxy", _folder)) {
        return false;
    }
    return startOnFreePort(
        _process, [&](uint16_t port) { return startOn("127.0.0.1", port, user, password); }, _port);
}

bool TinyproxyProcess::startOpen(const std::string& address, uint16_t port) {
    if (_port != 0 || !_folder.empty() || !makeTemporaryFolder("qd-tinyproxy", _folder)) {
        return false;
    }
    if (!startOn(address, port, "", "")) {
        return false;
    }
    // Set only once tinyproxy has reported that it listens, so port() stays 0 after a failed
    // startOpen.
    _port = port;
    return true;
}

bool TinyproxyProcess::startOn(const std::string& address, uint16_t port, const std::string& user,
                               const std::string& password) {
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "tinyproxy.conf", configuration(folder, address, port, user, password))) {
        return false;
    }
    // With -d, tinyproxy stays in the foreground as this process's child, and its log reaches the
    // output that is searched for the ready notice.
    return startUntilReady(_process, "tinyproxy", {"-d", "-c", (folder / "tinyproxy.conf").string()},
                           kReadyNotice);
}

}  // namespace qdtest
