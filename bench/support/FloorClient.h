// The floor client of the HTTP benchmarks: a yardstick beside the engine and libcurl, the least a
// client that waits for its socket must do for a GET over a kept connection. The request's bytes go
// out as they are with one write; then, until the head's end and the expected body bytes are in, it
// waits with poll (unless its transport holds bytes already) and reads; only the status line's
// start is checked. For a small body no such client does less, so the floor's ratio against a peer
// bounds what the machine allows, and the engine's distance from the floor is the engine's own
// cost. Its transport is a blocking socket to 127.0.0.1, plain (FloorPlain) or under TLS with
// OpenSSL (FloorTls). Header-only: FloorTls needs the program to link OpenSSL. One thread.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qdbench {

// A blocking TCP connection to 127.0.0.1 with TCP_NODELAY.
class FloorSocket {
public:
    FloorSocket() = default;
    ~FloorSocket() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    FloorSocket(const FloorSocket&) = delete;
    FloorSocket& operator=(const FloorSocket&) = delete;

    // Connects to port; false with failure set when it cannot.
    bool connect(uint16_t port, std::string& failure) {
        descriptor_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (descriptor_ < 0 ||
            ::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            failure = std::string("connect: ") + std::strerror(errno);
            return false;
        }
        const int on = 1;
        setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }

    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

// Plain TCP. read: the bytes read, 0 at the peer's end, -1 with failure set.
class FloorPlain {
public:
    bool open(uint16_t port, std::string& failure) { return socket_.connect(port, failure); }
    int descriptor() const { return socket_.descriptor(); }
    bool holdsBytes() const { return false; }

    bool write(const std::string& bytes, std::string& failure) {
        const ssize_t sent = send(socket_.descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(bytes.size())) {
            failure = sent < 0 ? std::string("send: ") + std::strerror(errno) : "the request went in part";
            return false;
        }
        return true;
    }

    ssize_t read(char* buffer, size_t size, std::string& failure) {
        const ssize_t got = recv(socket_.descriptor(), buffer, size, 0);
        if (got < 0) {
            failure = std::string("recv: ") + std::strerror(errno);
        }
        return got;
    }

private:
    FloorSocket socket_;
};

// TLS with OpenSSL: the versions, cipher suites and groups the caller names, the server checked
// against one root file and the host name, and read-ahead on, so that a read takes all a record's
// bytes that are in.
class FloorTls {
public:
    // What the connection offers and checks.
    struct Settings {
        int version;             // the one TLS version, as TLS1_2_VERSION
        const char* cipherList;  // OpenSSL's cipher list
        const char* groups;      // OpenSSL's group list
        const char* host;        // the server's name, sent and checked
        const char* rootFile;    // PEM file of the one trusted root
    };

    FloorTls() = default;
    ~FloorTls() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
    }
    FloorTls(const FloorTls&) = delete;
    FloorTls& operator=(const FloorTls&) = delete;

    // Connects to port and completes the handshake; false with failure set when either fails.
    bool open(uint16_t port, const Settings& settings, std::string& failure) {
        if (!socket_.connect(port, failure)) {
            return false;
        }
        context_ = SSL_CTX_new(TLS_client_method());
        if (context_ == nullptr || SSL_CTX_set_min_proto_version(context_, settings.version) != 1 ||
            SSL_CTX_set_max_proto_version(context_, settings.version) != 1 ||
            SSL_CTX_set_cipher_list(context_, settings.cipherList) != 1 ||
            SSL_CTX_set1_groups_list(context_, settings.groups) != 1 ||
            SSL_CTX_load_verify_locations(context_, settings.rootFile, nullptr) != 1) {
            return openSslFailure("TLS context", failure);
        }
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_read_ahead(context_, 1);
        ssl_ = SSL_new(context_);
        if (ssl_ == nullptr || SSL_set_tlsext_host_name(ssl_, settings.host) != 1 ||
            SSL_set1_host(ssl_, settings.host) != 1 || SSL_set_fd(ssl_, socket_.descriptor()) != 1 ||
            SSL_connect(ssl_) != 1) {
            return openSslFailure("TLS handshake", failure);
        }
        return true;
    }

    int descriptor() const { return socket_.descriptor(); }
    bool holdsBytes() const { return SSL_has_pending(ssl_) == 1; }

    bool write(const std::string& bytes, std::string& failure) {
        size_t written = 0;
        if (SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) != 1 || written != bytes.size()) {
            return openSslFailure("TLS write", failure);
        }
        return true;
    }

    ssize_t read(char* buffer, size_t size, std::string& failure) {
        size_t got = 0;
        if (SSL_read_ex(ssl_, buffer, size, &got) == 1) {
            return static_cast<ssize_t>(got);
        }
        if (SSL_get_error(ssl_, 0) == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        openSslFailure("TLS read", failure);
        return -1;
    }

private:
    static bool openSslFailure(const char* what, std::string& failure) {
        char text[256] = "no reason given";
        if (const unsigned long error = ERR_get_error(); error != 0) {
            ERR_error_string_n(error, text, sizeof text);
        }
        ERR_clear_error();
        failure = std::string(what) + ": " + text;
        return false;
    }

    FloorSocket socket_;
    SSL_CTX* context_ = nullptr;  // owned
    SSL* ssl_ = nullptr;          // owned
};

template <class Transport>
class FloorClient {
public:
    static constexpr size_t kPieceSize = 64 * 1024;  // the most bytes one read takes
    static constexpr int kPatienceMs = 10000;        // the longest wait for the socket

    FloorClient() : buffer_(kPieceSize) {}

    // Opens the transport (with arguments after failure's place, as Transport::open takes them) for
    // GETs of path with these "Host" and "Accept: */*" fields; false with failure() set when the
    // transport cannot be opened.
    template <class... Arguments>
    bool open(const std::string& host, const std::string& path, Arguments&&... arguments) {
        request_ = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n";
        return transport_.open(std::forward<Arguments>(arguments)..., failure_);
    }

    // One GET: true when a 200's head and expected body bytes came; otherwise false with failure()
    // set.
    bool fetch(uint64_t expected) {
        failure_.clear();
        if (!transport_.write(request_, failure_)) {
            return false;
        }
        size_t held = 0;    // head bytes in buffer_ while the head's end has not come
        uint64_t body = 0;  // body bytes in
        bool headDone = false;
        while (!headDone || body < expected) {
            if (!transport_.holdsBytes() && !waitReadable()) {
                return false;
            }
            const size_t offset = headDone ? 0 : held;
            const ssize_t got = transport_.read(buffer_.data() + offset, buffer_.size() - offset, failure_);
            if (got <= 0) {
                return fail(got == 0 ? "the server closed the connection" : failure_);
            }
            if (headDone) {
                body += static_cast<uint64_t>(got);
                continue;
            }
            held += static_cast<size_t>(got);
            const void* end = memmem(buffer_.data(), held, "\r\n\r\n", 4);
            if (end != nullptr) {
                if (std::memcmp(buffer_.data(), "HTTP/1.1 200 ", 13) != 0) {
                    return fail("not a 200");
                }
                headDone = true;
                body = held - static_cast<size_t>(static_cast<const char*>(end) + 4 - buffer_.data());
            } else if (held == buffer_.size()) {
                return fail("a head longer than the buffer");
            }
        }
        if (body != expected) {
            return fail(std::to_string(body) + " of " + std::to_string(expected) + " body bytes");
        }
        return true;
    }

    const std::string& failure() const { return failure_; }

private:
    bool waitReadable() {
        pollfd readable{transport_.descriptor(), POLLIN, 0};
        const int ready = poll(&readable, 1, kPatienceMs);
        if (ready != 1) {
            return fail(ready == 0 ? "no answer in time" : std::string("poll: ") + std::strerror(errno));
        }
        return true;
    }

    bool fail(std::string reason) {
        failure_ = std::move(reason);
        return false;
    }

    Transport transport_;
    std::string request_;
    std::vector<char> buffer_;  // kPieceSize bytes
    std::string failure_;       // why the last call failed; empty when it did not
};

}  // namespace qdbench
