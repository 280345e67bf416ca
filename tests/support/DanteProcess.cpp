/*
 * Runs danted as a SOCKS 4 proxy for loopback tests. start makes a temporary folder; then, for
 * each port that startOnFreePort offers, startOn writes danted.conf there and starts danted until
 * it prints its ready notice. The destructor stops the process before it removes the folder that
 * holds its files.
 */
#include "tests/support/DanteProcess.h"

#include <filesystem>

#include "tests/support/PeerStartup.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// danted logs this once it listens.
constexpr char kReadyNotice[] = "running";

// This is danted.conf for the given port. Logging to standard error puts the log, and with it the
// ready notice, into the ChildProcess output.
std::string configuration(uint16_t port) {
    return "logoutput: stderr\n"
           "internal: 127.0.0.1 port = " +
           std::to_string(port) +
           "\n"
           "external: 127.0.0.1\n"
           "clientmethod: none\n"
           "socksmethod: none\n"
           "user.unprivileged: nobody\n"
           "client pass {\n"
           "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
           "}\n"
           "socks pass {\n"
           "    from: 127.0.0.0/8 to: 127.0.0.0/8\n"
           "    proxyprotocol: socks_v4\n"
           "}\n";
}

}  // namespace

DanteProcess::~DanteProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool DanteProcess::start() {
    // A set port or a set folder means start has already run.
    if (_port != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-dante", _folder)) {
        return false;
    }
    return startOnFreePort(
        _process, [this](uint16_t port) { return startOn(port); }, _port);
}

bool DanteProcess::startOn(uint16_t port) {
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "danted.conf", configuration(port))) {
        return false;
    }
    return startUntilReady(
        _process, "danted",
        {"-f", (folder / "danted.conf").string(), "-p", (folder / "danted.pid").string(), "-N", "1"},
        kReadyNotice);
}

}  // namespace qdtest
