#include "tests/support/SquidProcess.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/support/PeerStartup.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// squid logs this once its port is bound; it listens a moment later (see startOn).
constexpr char kReadyNotice[] = "Accepting HTTP Socket connections";
// The Basic helper of Debian's squid.
constexpr char kBasicHelper[] = "/usr/lib/squid/basic_ncsa_auth";
// The NTLM helper of Debian's squid: it admits every well-formed AUTHENTICATE as its domain and
// user. Its CHALLENGE is the short form without target info, whose target name points outside the
// message, as users' proxies send it.
constexpr char kNtlmHelper[] = "/usr/lib/squid/ntlm_fake_auth";
// The user a squid started as root runs as (Debian's build).
constexpr char kEffectiveUser[] = "proxy";

// One helper of each scheme (NTLM alone when basic is false), started at once; no cache, no
// pinger, no DNS of its own name; an immediate stop; its own hosts file when there is one; the
// request and reply headers in the access log. The order of the "auth_param" lines is the order of
// the challenges.
std::string configuration(const std::filesystem::path& folder, uint16_t port, bool hosts, bool basic) {
    const std::string dir = folder.string();
    return (hosts ? "hosts_file " + dir + "/hosts\n" : std::string()) +
           "http_port 127.0.0.1:" + std::to_string(port) +
           "\n"
           "pid_filename " +
           dir +
           "/squid.pid\n"
           "cache_log " +
           dir +
           "/cache.log\n"
           "access_log stdio:" +
           dir +
           "/access.log\n"
           "log_mime_hdrs on\n"
           "coredump_dir " +
           dir +
           "\n"
           "cache deny all\n"
           "cache_mem 8 MB\n"
           "netdb_filename none\n"
           "pinger_enable off\n"
           "visible_hostname localhost\n"
           "shutdown_lifetime 0 seconds\n" +
           (basic ? std::string("auth_param basic program ") + kBasicHelper + " " + dir +
                        "/passwd\n"
                        "auth_param basic realm " +
                        SquidProcess::kRealm +
                        "\n"
                        "auth_param basic children 1 startup=1 idle=1\n"
                  : std::string()) +
           "auth_param ntlm program " + kNtlmHelper +
           "\n"
           "auth_param ntlm children 1 startup=1 idle=1\n"
           "acl authenticated proxy_auth REQUIRED\n"
           "http_access allow authenticated\n"
           "http_access deny all\n";
}

// Run as root, squid works as kEffectiveUser, who must own the folder to write its logs there.
bool handOverFolder(const std::filesystem::path& folder) {
    if (geteuid() != 0) {
        return true;
    }
    const passwd* user = getpwnam(kEffectiveUser);
    if (user == nullptr) {
        return false;
    }
    std::error_code failed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failed)) {
        if (chown(entry.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
            return false;
        }
    }
    return !failed && chown(folder.c_str(), user->pw_uid, user->pw_gid) == 0;
}

}  // namespace

SquidProcess::~SquidProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool SquidProcess::start(const std::string& user, const std::string& password, const std::string& hosts) {
    if (_port != 0 || !_folder.empty() || !makeTemporaryFolder("qd-squid", _folder) ||
        !writePasswordFile(user, password)) {
        return false;
    }
    return startWith(hosts);
}

bool SquidProcess::startNtlmOnly(const std::string& hosts) {
    if (_port != 0 || !_folder.empty() || !makeTemporaryFolder("qd-squid", _folder)) {
        return false;
    }
    _basic = false;
    return startWith(hosts);
}

std::string SquidProcess::accessLog() const {
    std::string text;
    return _folder.empty() || !readTextFile(std::filesystem::path(_folder) / "access.log", text)
               ? std::string()
               : text;
}

bool SquidProcess::waitForAccessLog(const std::function<bool(const std::string&)>& holds,
                                    std::chrono::milliseconds wait) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!holds(accessLog())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

bool SquidProcess::startWith(const std::string& hosts) {
    _hosts = hosts;
    if (!_hosts.empty() && !writeTextFile(std::filesystem::path(_folder) / "hosts", _hosts)) {
        return false;
    }
    return startOnFreePort(
        _process, [&](uint16_t port) { return startOn(port); }, _port);
}

bool SquidProcess::writePasswordFile(const std::string& user, const std::string& password) {
    ChildProcess hasher;
    if (!hasher.start("openssl", {"passwd", "-apr1", password})) {
        return false;
    }
    std::string hash;
    if (!hasher.waitForLine("$apr1$", hash) || hasher.wait() != 0) {
        return false;
    }
    return writeTextFile(std::filesystem::path(_folder) / "passwd", user + ":" + hash + "\n");
}

bool SquidProcess::startOn(uint16_t port) {
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "squid.conf", configuration(folder, port, !_hosts.empty(), _basic)) ||
        !handOverFolder(folder)) {
        return false;
    }
    // "-N": in the foreground, one process; "-d 1": its messages on standard error too.
    if (!startUntilReady(_process, "squid", {"-N", "-d", "1", "-f", (folder / "squid.conf").string()},
                         kReadyNotice)) {
        return false;
    }
    // squid announces the port once it is bound and starts listening only when its event loop runs
    // (after its helpers are started): a connection in between is refused.
    if (waitUntilAccepting(port)) {
        return true;
    }
    _process.stop();
    return false;
}

}  // namespace qdtest
