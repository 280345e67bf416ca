#include "tests/support/NginxProcess.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// Ports tried before giving up: another program may take a free port before nginx binds it.
constexpr int kPortAttempts = 5;
// Requests one connection may carry: many more than any benchmark sends (nginx's default closes
// the connection after 1000).
constexpr char kKeepaliveRequests[] = "100000000";
// nginx logs this once it listens and its worker is starting.
constexpr char kReadyNotice[] = "start worker process";

// A port of 127.0.0.1 that is free now; 0 when none can be had.
uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    (void)close(fd);
    return port;
}

// The configuration: paths relative to the prefix (the folder), messages on standard error.
std::string configuration(const std::filesystem::path& folder, uint16_t port) {
    return "daemon off;\n"
           "master_process on;\n"
           "worker_processes 1;\n"
           "pid nginx.pid;\n"
           "error_log stderr notice;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "    access_log off;\n"
           "    default_type application/octet-stream;\n"
           "    sendfile on;\n"
           "    keepalive_requests " +
           std::string(kKeepaliveRequests) +
           ";\n"
           "    client_body_temp_path client_body_temp;\n"
           "    proxy_temp_path proxy_temp;\n"
           "    fastcgi_temp_path fastcgi_temp;\n"
           "    uwsgi_temp_path uwsgi_temp;\n"
           "    scgi_temp_path scgi_temp;\n"
           "    server {\n"
           "        listen 127.0.0.1:" +
           std::to_string(port) +
           ";\n"
           "        root " +
           (folder / "files").string() +
           ";\n"
           "    }\n"
           "}\n";
}

}  // namespace

NginxProcess::~NginxProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool NginxProcess::start(const std::map<std::string, std::string>& files) {
    if (_port != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-nginx", _folder)) {
        return false;
    }
    const std::filesystem::path folder(_folder);
    std::error_code failed;
    std::filesystem::create_directory(folder / "files", failed);
    if (failed) {
        return false;
    }
    for (const auto& [name, content] : files) {
        if (!writeTextFile(folder / "files" / name, content)) {
            return false;
        }
    }
    // Run as root, nginx hands the connections to a worker that runs as an unprivileged user, which
    // must be able to reach the served files.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, failed);
    if (failed) {
        return false;
    }
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const uint16_t port = freePort();
        if (port != 0 && startOn(port)) {
            _port = port;
            return true;
        }
        if (_process.output().find("Address already in use") == std::string::npos) {
            return false;
        }
    }
    return false;
}

bool NginxProcess::startOn(uint16_t port) {
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "nginx.conf", configuration(folder, port))) {
        return false;
    }
    // "-e stderr": the messages before the configuration is read go to the output too, not to the
    // system's log file.
    if (!_process.start("nginx", {"-p", _folder + "/", "-c", "nginx.conf", "-e", "stderr"})) {
        return false;
    }
    if (_process.waitForText(kReadyNotice)) {
        return true;
    }
    _process.stop();
    return false;
}

}  // namespace qdtest
