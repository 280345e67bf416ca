#include "tests/support/OAuthServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TemporaryFiles.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

namespace {

// Debian's interpreter, which finds Debian's python3-oauthlib (the python3 on PATH may be another).
constexpr char kPython[] = "/usr/bin/python3";
constexpr char kScript[] = QD_SOURCE_DIR "/peers/oauth/strict_oauth_server.py";
// The server prints these, each followed by a port, once both ports listen.
constexpr char kTokenPortLine[] = "token port ";
constexpr char kControlPortLine[] = "control port ";

uint16_t portOf(const std::string& line, size_t prefixLength) {
    const unsigned long port = std::strtoul(line.c_str() + prefixLength, nullptr, 10);
    return port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

bool sendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One request with "Connection: close" and everything the server sends until it closes.
bool exchange(uint16_t port, const std::string& request, std::string& answer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool done = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                sendAll(fd, request);
    char buffer[4096];
    for (ssize_t n = 1; done && n > 0;) {
        n = ::recv(fd, buffer, sizeof(buffer), 0);
        done = n >= 0;
        if (n > 0) {
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return done;
}

}  // namespace

OAuthServerProcess::~OAuthServerProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool OAuthServerProcess::start() {
    if (_tokenPort != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-oauth", _folder)) {
        return false;
    }
    const TestCertificateSet& certs = TestCertificateSet::instance();
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "server.pem", certs.leaf->pem() + certs.intermediate->pem()) ||
        !writeTextFile(folder / "server.key", certs.leaf->key().privateKeyPem()) ||
        !_process.start(kPython, {"-u", kScript, "--cert", (folder / "server.pem").string(), "--key",
                                  (folder / "server.key").string(), "--client-id", kClientId,
                                  "--redirect-uri", kRedirectUri})) {
        return false;
    }
    std::string tokenLine;
    std::string controlLine;
    if (!_process.waitForLine(kTokenPortLine, tokenLine) ||
        !_process.waitForLine(kControlPortLine, controlLine)) {
        return false;
    }
    _tokenPort = portOf(tokenLine, sizeof(kTokenPortLine) - 1);
    _controlPort = portOf(controlLine, sizeof(kControlPortLine) - 1);
    return _tokenPort != 0 && _controlPort != 0;
}

bool OAuthServerProcess::control(const std::string& method, const std::string& path, const std::string& body,
                                 std::string* reply) const {
    if (_controlPort == 0) {
        return false;
    }
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string answer;
    if (!exchange(_controlPort, request, answer) || answer.compare(0, 13, "HTTP/1.1 200 ") != 0) {
        return false;
    }
    const size_t headEnd = answer.find("\r\n\r\n");
    if (reply != nullptr) {
        *reply = headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
    }
    return headEnd != std::string::npos;
}

}  // namespace qdtest
