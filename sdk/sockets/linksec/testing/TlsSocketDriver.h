// Drives a TLS connection's handshake over a blocking TCP socket to 127.0.0.1 or ::1, as the connector
// stage does over its non-blocking one: what the connection writes is sent, what arrives is handed
// to the next step. The caller of the connection in the loopback tests and in the benchmark. A
// receive waits at most kReceiveWaitSeconds, so that a peer which stops answering fails a test
// instead of hanging it. Header-only: it is for test programs, never for the library. One thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/IConnection.h"

namespace linksec::testing {

class TlsSocketDriver {
public:
    static constexpr long kReceiveWaitSeconds = 10;

    TlsSocketDriver() = default;
    ~TlsSocketDriver() { close(); }
    TlsSocketDriver(const TlsSocketDriver&) = delete;
    TlsSocketDriver& operator=(const TlsSocketDriver&) = delete;

    // Connects to port of 127.0.0.1, or of ::1 when family is AF_INET6; false when that fails.
    bool connect(uint16_t port, int family = AF_INET) {
        close();
        _socket = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_socket < 0) {
            return false;
        }
        const int on = 1;
        const timeval wait{kReceiveWaitSeconds, 0};
        (void)setsockopt(_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        (void)setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        sockaddr_storage address{};
        socklen_t length = sizeof(sockaddr_in);
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        if (::connect(_socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close();
            return false;
        }
        return true;
    }

    // Handshake steps until the connection answers anything but 2013, sending everything it writes
    // (its last bytes too, such as an alert). 2014 when the peer closes before the end; 2010 when
    // the socket fails or no byte comes within the wait.
    QDResult handshake(IConnection& connection) {
        QDMemBlock received;
        for (;;) {
            QDMemBlock toSend;
            QDMemReader input(received);
            QDMemWriter output(toSend);
            QDResult step = connection.handshake(input, output);
            if (!sendAll(toSend)) {
                return QDResult(QDError::eIOError, "send failed");
            }
            if (step.getCode() != QDError::eIncomplete) {
                return step;
            }
            QDResult got = receive(received);
            if (got._isQDResultError()) {
                return got;
            }
        }
    }

    // Protects text and sends the records. 2010 when the socket fails; the connection's failure
    // otherwise.
    QDResult sendPlain(IConnection& connection, const QDMemBlock& text) {
        QDMemBlock records;
        QDMemReader input(text);
        QDMemWriter output(records);
        const QDResultCode code = connection.protect(input, output);
        if (code != QDError::eNoError) {
            return code;
        }
        return sendAll(records) ? QDResult(QDError::eNoError) : QDResult(QDError::eIOError, "send failed");
    }

    // Everything the peer sends up to and including its first alert record (a close notification
    // ends a session with one), appended to received. 2014 when the peer closes before; 2010 when
    // the socket fails or no byte comes within the wait.
    QDResult receiveUntilAlert(QDMemBlock& received) {
        const size_t start = received.getSize();
        QDMemWriter output(received, start);
        size_t record = start;  // where the first record not yet seen whole begins
        for (;;) {
            while (record + 5 <= received.getSize()) {
                const uint8_t* header = received.getData() + record;
                const size_t size = 5 + (size_t{header[3]} << 8 | header[4]);
                if (record + size > received.getSize()) {
                    break;
                }
                if (header[0] == kAlertRecord) {
                    return QDError::eNoError;
                }
                record += size;
            }
            QDMemBlock more;
            QDResult got = receive(more);
            if (got._isQDResultError()) {
                return got;
            }
            if (output.writeBytes(more.getData(), more.getSize()) != QDError::eNoError) {
                return QDError::eNoMemory;
            }
        }
    }

    void close() {
        if (_socket >= 0) {
            (void)::close(_socket);
            _socket = -1;
        }
    }

private:
    static constexpr uint8_t kAlertRecord = 0x15;

    bool sendAll(const QDMemBlock& bytes) {
        size_t sent = 0;
        while (sent < bytes.getSize()) {
            const ssize_t done = send(_socket, bytes.getData() + sent, bytes.getSize() - sent, MSG_NOSIGNAL);
            if (done <= 0) {
                return false;
            }
            sent += static_cast<size_t>(done);
        }
        return true;
    }

    // What the peer has sent: at least one byte.
    QDResult receive(QDMemBlock& received) {
        uint8_t buffer[16384];
        const ssize_t got = recv(_socket, buffer, sizeof(buffer), 0);
        if (got == 0) {
            return QDResult(QDError::eEnd, "peer closed the connection");
        }
        if (got < 0) {
            return QDResult(QDError::eIOError, "receive failed");
        }
        return received.assign(buffer, static_cast<size_t>(got));
    }

    int _socket = -1;  // owned; -1 when closed
};

}  // namespace linksec::testing
