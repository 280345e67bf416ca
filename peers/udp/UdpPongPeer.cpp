/*
 * Runs a UDP responder on a loopback port that the kernel picks. The constructor binds a
 * non-blocking socket, reads back its port and starts a thread that polls both the socket and a
 * stop pipe. Each datagram is appended to a list under a mutex and waiters are woken. The Answer
 * given at construction then maps the datagram to a reply, which is sent back to the sender unless
 * it is empty; pong and silence are two such answers. The destructor writes to the pipe so the
 * thread leaves poll, joins it, and only then closes the descriptors.
 */
#include "peers/udp/UdpPongPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace peers {

namespace {

// How long waitForDatagrams waits for the count to be reached.
constexpr std::chrono::seconds kPatience{10};
// The largest datagram UDP carries.
constexpr size_t kMaxDatagram = 65536;
constexpr char kPing[] = "PING";
constexpr char kPong[] = "PONG";

}  // namespace

std::string UdpPongPeer::pong(const std::string& datagram) {
    // A datagram shorter than four bytes compares unequal and gets no answer. "PING7" becomes
    // "PONG7", and "PING" alone becomes "PONG".
    if (datagram.compare(0, 4, kPing) != 0) {
        return {};
    }
    return kPong + datagram.substr(4);
}

// This answer never replies, though each datagram is still recorded.
std::string UdpPongPeer::silence(const std::string& /*datagram*/) {
    return {};
}

// On any failure the constructor returns early and starts no thread; the descriptors made so far
// are left for the destructor to close.
UdpPongPeer::UdpPongPeer(Answer answer) : _answer(std::move(answer)) {
    int stop[2];
    // The pipe is made first so that, once a thread is running, the destructor always has a way to
    // wake it.
    if (pipe2(stop, O_CLOEXEC) != 0) {
        return;
    }
    _stopRead = stop[0];
    _stopWrite = stop[1];
    // The socket is non-blocking, so a recvfrom after a wakeup with nothing to read returns -1
    // instead of blocking, and the loop goes back to poll, where the stop pipe is watched.
    _socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_socket < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 on loopback lets the kernel choose a port; getsockname then reads the chosen one back
    // into address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_socket);
        _socket = -1;
        return;
    }
    _port = ntohs(address.sin_port);
    // The thread starts last, after the socket, the pipe and _port are all set.
    _thread = std::thread([this] { serve(); });
}

UdpPongPeer::~UdpPongPeer() {
    if (_stopWrite >= 0) {
        const char stop = 's';
        // The write is retried while interrupted by a signal, so the stop byte is not lost to
        // EINTR.
        while (write(_stopWrite, &stop, 1) < 0 && errno == EINTR) {
        }
    }
    if (_thread.joinable()) {
        // Joining before the close keeps the thread from polling a descriptor that has already
        // been closed.
        _thread.join();
    }
    for (int descriptor : {_socket, _stopRead, _stopWrite}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

std::vector<std::string> UdpPongPeer::received() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // A copy is returned under the lock, so the caller never sees the list while serve appends to
    // it.
    return _received;
}

bool UdpPongPeer::waitForDatagrams(size_t count) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate form covers spurious wakeups and datagrams that arrived before the call; after
    // kPatience with fewer than count, the result is false.
    return _arrived.wait_for(lock, kPatience, [this, count] { return _received.size() >= count; });
}

void UdpPongPeer::serve() {
    // The buffer is allocated once, at the largest size a datagram can have, and reused for every
    // read.
    std::string buffer(kMaxDatagram, '\0');
    for (;;) {
        pollfd descriptors[2] = {{_socket, POLLIN, 0}, {_stopRead, POLLIN, 0}};
        // With no timeout, only the stop pipe, an error or a datagram ends the wait.
        const int ready = poll(descriptors, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Any event on the stop pipe ends the thread, whether a byte to read or a hangup. A result
        // of 0 cannot come with an infinite timeout, but it is treated as an end as well.
        if (ready <= 0 || descriptors[1].revents != 0) {
            return;
        }
        sockaddr_in sender{};
        socklen_t senderLength = sizeof(sender);
        const ssize_t count = recvfrom(_socket, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (count < 0) {
            continue;  // nothing after all, or an error report of an earlier answer
        }
        // Exactly count bytes are copied, so an empty datagram is recorded as an empty string.
        const std::string datagram = buffer.substr(0, static_cast<size_t>(count));
        // Recorded before the answer goes, so that a client that has the answer finds it recorded.
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _received.push_back(datagram);
            _arrived.notify_all();
        }
        // The answer is computed outside the lock, so readers of received are not held up by it.
        // The result of sendto is not checked.
        const std::string answer = _answer(datagram);
        if (!answer.empty()) {
            static_cast<void>(sendto(_socket, answer.data(), answer.size(), 0,
                                     reinterpret_cast<const sockaddr*>(&sender), senderLength));
        }
    }
}

}  // namespace peers
