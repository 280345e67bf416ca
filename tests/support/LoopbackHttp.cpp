#include "tests/support/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qdtest {

namespace {

bool sendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE. A zero-byte send
        // also counts as failure, so the loop cannot spin.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One request and everything the server sends until it closes.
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
    // n starts at 1 so the loop is entered. recv returning 0, when the server closes, ends the
    // loop with success; an error ends it with done false.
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

bool loopbackControl(uint16_t port, const std::string& method, const std::string& path,
                     const std::string& body, std::string* reply) {
    if (port == 0) {
        return false;
    }
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string answer;
    // The trailing space in the 13-character prefix makes the status exactly 200.
    if (!exchange(port, request, answer) || answer.compare(0, 13, "HTTP/1.1 200 ") != 0) {
        return false;
    }
    // Without the blank line that ends the head, reply is empty and the call fails even on a 200.
    const size_t headEnd = answer.find("\r\n\r\n");
    if (reply != nullptr) {
        *reply = headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
    }
    return headEnd != std::string::npos;
}

}  // namespace qdtest
