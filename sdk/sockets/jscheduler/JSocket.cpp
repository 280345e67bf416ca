/*
 * Wraps a non-blocking POSIX socket descriptor behind a chain of filters: reads, writes, flushing,
 * monitoring and closing enter at topFilter_, which starts as a terminal filter bound to this
 * socket, and pushFilter layers more filters above it. _rawReadImpl and _rawWriteImpl make the
 * system calls and emulate blocking I/O with poll waits bounded by ioTimeout_. A read-ahead buffer
 * (readAhead_ from readPos_ to readEnd_) collects input for line reading. read() serves those held
 * bytes first, and pushFilter hands any left over to a buffering filter. connect and accept wait
 * with the same timeout convention as waitFor, and an optional ISocketIoMonitor hears of creation,
 * connects, errors and closing.
 */
#include "sockets/jscheduler/JSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/time/QDTime.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JPollReadiness.h"
#include "sockets/jscheduler/JSocketBufferingFilter.h"
#include "sockets/jscheduler/JSocketFailure.h"
#include "sockets/jscheduler/JSocketIoMonitorFilter.h"
#include "sockets/jscheduler/JSocketTerminalFilter.h"

namespace sockets::jscheduler {

namespace {

// The most one receive or send moves: its count is a 32-bit value.
constexpr size_t kMaxTransfer = std::numeric_limits<int32_t>::max();
// The pause of a waiting raw write that found no room although the wait reported some.
constexpr uint32_t kSendRetryPauseMs = 100;
constexpr uint64_t kSocketMicrosPerMilli = 1000;

// The function that logs the end of stream, as its log line names it.
constexpr const char* kRawReadName =
    "QDResult sockets::jscheduler::JSocket::_rawReadImpl(uint8_t *, size_t, size_t &)";
// Texts reported by waitFor when poll returns but none of the asked events counts as ready.
constexpr const char* kUnexpectedRead = "Unexpected return from socket read select";
constexpr const char* kUnexpectedWrite = "Unexpected return from socket write select";

// Uptime in milliseconds, the clock for the deadlines in accept and waitFor.
uint64_t uptimeMs() {
    return QDTime::getUptimeMicroseconds() / kSocketMicrosPerMilli;
}

// Errors after which a non-blocking connect still goes on in the background. An interrupted
// connect also completes asynchronously, so EINTR belongs here and connect waits for the outcome.
bool isConnectUnderWay(int error) {
    return error == EAGAIN || error == EINPROGRESS || error == EALREADY || error == EINTR;
}

void setIntOption(int descriptor, int level, int name, int value) {
    // The system's answer is not reported: a socket that refuses an option works without it.
    static_cast<void>(setsockopt(descriptor, level, name, &value, sizeof value));
}

// A failed query answers 0, the same as an option that is off.
int64_t getIntOption(int descriptor, int level, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(descriptor, level, name, &value, &length) == 0 ? value : 0;
}

// The connect's own error when the system has one (a refused connect leaves the peer unknown with
// ENOTCONN), else the error given.
int connectError(int descriptor, int error) {
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
        return pending;
    }
    return error;
}

}  // namespace

// Every socket starts with a one-filter chain whose terminal filter is bound to this socket;
// pushFilter layers others above it.
JSocket::JSocket() : topFilter_(std::make_shared<JSocketTerminalFilter>(*this)) {}

// Closing goes through the top of the filter chain rather than straight to the descriptor.
JSocket::~JSocket() {
    topFilter_->close();
}

void JSocket::close() {
    topFilter_->close();
}

// The count starts at zero so a filter that fails before writing still leaves a defined value.
QDResult JSocket::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    QD_REQUIRE(written != nullptr);
    *written = 0;
    return topFilter_->write(data, length, written);
}

// Bytes left in the read-ahead buffer by line reading are served first, and the rest comes from
// the filter chain. Example: 3 held bytes and length 8 copy 3, rewind the buffer and ask the chain
// for 5; with 10 held and length 4 the read returns 4 and readPos_ moves by 4.
QDResult JSocket::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QD_REQUIRE(got != nullptr);
    const size_t available = unconsumed();
    const size_t take = static_cast<size_t>(std::min<uint64_t>(available, length));
    if (take > 0) {
        std::memcpy(buffer, readAhead_.data() + readPos_, take);
    }
    // Everything held was taken, so the buffer is rewound to its start for the next line read.
    if (take == available) {
        readPos_ = readEnd_ = 0;
    } else {
        readPos_ += take;
    }
    *got = take;
    if (take == length) {
        return QDError::eNoError;
    }
    uint64_t count = 0;
    QDResult result = topFilter_->read(buffer + take, length - take, &count);
    if (result.getCode() == QDError::eNoError) {
        *got += count;
        return result;
    }
    if (take > 0) {
        // The bytes delivered make the read a success; the failure shows in the next read.
        return QDError::eNoError;
    }
    // With nothing delivered, a too-long result still reports the chain's count.
    if (result.getCode() == QDError::eTooLong) {
        *got = count;
    }
    return result;
}

// Only one descriptor at a time; SOCK_CLOEXEC keeps it out of programs started by exec. A failed
// socket() is reported by prepareDescriptor through errno.
QDResult JSocket::create(int family, bool stream) {
    QD_CHECK_STATE(descriptor_ < 0);
    descriptor_ = ::socket(family, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    stream_ = stream;
    return prepareDescriptor();
}

QDResult JSocket::createIPv4(bool stream) {
    QD_RETURN_IF_ERROR(create(AF_INET, stream));
    return QDError::eNoError;
}

QDResult JSocket::createIPv6(bool stream) {
    QD_RETURN_IF_ERROR(create(AF_INET6, stream));
    return QDError::eNoError;
}

// Makes a fresh descriptor non-blocking, which every wait in this class relies on, and clears the
// end-of-stream and drained flags left from any earlier descriptor.
QDResult JSocket::prepareDescriptor() {
    // The error of a socket() or accept() that made no descriptor, before the monitor runs.
    int error = descriptor_ < 0 && errno != 0 ? errno : EBADF;
    if (ioMonitor_ != nullptr) {
        ioMonitor_->handleSocketCreated();
    }
    if (descriptor_ >= 0) {
        int nonBlocking = 1;
        if (ioctl(descriptor_, FIONBIO, &nonBlocking) == 0) {
            peerClosed_ = false;
            receiveDrained_ = false;
            return QDError::eNoError;
        }
        // A descriptor that cannot be made non-blocking is reported with the ioctl's error.
        error = errno;
    }
    return socketSystemFailure(QDNetworkError::eSocketError, nullptr, error, QD_LOCATION);
}

// Starts a non-blocking connect, then waits for its outcome with waitConnected; timeout follows
// waitFor's convention. On timeout connectPending_ is set so checkPendingConnect can later report
// a connect that completed after all.
QDResult JSocket::connect(const JSocketAddress& address, uint32_t timeout) {
    if (::connect(descriptor_, address.getSockAddr(), address.getLength()) != 0) {
        const int error = errno;
        if (!isConnectUnderWay(error)) {
            if (error == EINVAL) {
                // The descriptor is unusable after this; dropping it must not leak it.
                closeDescriptor();
            }
            return socketSystemFailure(QDNetworkError::eConnectError, nullptr, error, QD_LOCATION);
        }
    }
    if (ioMonitor_ != nullptr) {
        ioMonitor_->handleConnecting(address);
    }
    int error = 0;
    const QDResult connected = waitConnected(timeout, error);
    switch (connected.getCode()) {
        case QDError::eNoError:
            if (ioMonitor_ != nullptr) {
                ioMonitor_->handleConnected();
            }
            return QDError::eNoError;
        case QDError::eTimeout:
            connectPending_ = true;
            return socketFailure(QDError::eTimeout, "connect timed out", QD_LOCATION);
        // The error here is the one filled in by waitConnected, from the poll or from SO_ERROR.
        default:
            return socketSystemFailure(QDNetworkError::eConnectError, "connect error", error, QD_LOCATION);
    }
}

// Only numeric hosts are accepted, IPv4 tried before IPv6; names are not resolved here and give
// eBadFormat.
QDResult JSocket::connect(const char* host, uint16_t port, uint32_t timeout) {
    IPV4 ipv4 = 0;
    if (JDnsUtil::parseIpv4Address(host, ipv4).getCode() == QDError::eNoError) {
        return connect(JSocketAddress(ipv4, port), timeout);
    }
    IPV6 ipv6{};
    if (JDnsUtil::parseIpv6Address(host, ipv6).getCode() == QDError::eNoError) {
        return connect(JSocketAddress(ipv6, port), timeout);
    }
    return socketFailure(QDError::eBadFormat, "Not a numeric host address", QD_LOCATION);
}

QDResult JSocket::waitConnected(uint32_t timeout) {
    int error = 0;
    return waitConnected(timeout, error);
}

// Clears the pending flag and, if getpeername now finds a peer, tells the monitor that the connect
// which timed out has completed.
void JSocket::checkPendingConnect() {
    connectPending_ = false;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && ioMonitor_ != nullptr) {
        ioMonitor_->handleConnected();
    }
}

// Held read-ahead bytes and an end of stream already seen count as input, as does whatever the
// filters report.
bool JSocket::hasPendingInput() {
    // Without a descriptor a read fails at once, which its caller must hear.
    return unconsumed() > 0 || peerClosed_ || descriptor_ < 0 || topFilter_->hasPendingInput();
}

// Bytes already held in the read-ahead buffer make the socket readable without polling.
QDResult JSocket::waitReadable(uint32_t timeout) {
    if (unconsumed() > 0) {
        return QDError::eNoError;
    }
    return waitSocketReadable(timeout);
}

QDResult JSocket::waitSocketReadable(uint32_t timeout) {
    int error = 0;
    return waitFor(POLLIN, timeout, kUnexpectedRead, error);
}

QDResult JSocket::waitWritable(uint32_t timeout) {
    int error = 0;
    return waitFor(POLLOUT, timeout, kUnexpectedWrite, error);
}

// Bind failures are reported with the system's error.
QDResult JSocket::bind(const JSocketAddress& address) {
    if (::bind(descriptor_, address.getSockAddr(), address.getLength()) != 0) {
        return socketSystemFailure(QDNetworkError::eConnectError, nullptr, errno, QD_LOCATION);
    }
    return QDError::eNoError;
}

// A null or empty host, or one that is neither a numeric IPv4 nor a numeric IPv6 address, binds a
// default-constructed JSocketAddress.
QDResult JSocket::bind(const char* host, uint16_t port) {
    JSocketAddress address;
    if (host != nullptr && host[0] != 0) {
        if (JDnsUtil::isIpv4Address(host).getCode() == QDStatus::eYes) {
            IPV4 ipv4 = 0;
            QD_RETURN_IF_ERROR(JDnsUtil::parseIpv4Address(host, ipv4));
            address = JSocketAddress(ipv4, port);
        } else if (JDnsUtil::isIpv6Address(host).getCode() == QDStatus::eYes) {
            IPV6 ipv6{};
            QD_RETURN_IF_ERROR(JDnsUtil::parseIpv6Address(host, ipv6));
            address = JSocketAddress(ipv6, port);
        }
    }
    return bind(address);
}

QDResult JSocket::listen(int backlog) {
    if (::listen(descriptor_, backlog) != 0) {
        return socketSystemFailure(QDNetworkError::eSocketError, "listen failed", errno, QD_LOCATION);
    }
    return QDError::eNoError;
}

// Waits up to ioTimeout_ for a connection and puts it into accepted, made non-blocking by
// prepareDescriptor. A timeout of 0 waits without limit; after a retried failure the wait shrinks
// to what remains of the deadline. Example: with 5000 ms allowed and 4200 ms gone, the next wait
// is 800 ms.
QDResult JSocket::accept(JSocket& accepted) {
    const int32_t timeout = static_cast<int32_t>(ioTimeout_);
    const uint64_t deadline = uptimeMs() + static_cast<uint64_t>(std::max(timeout, 0));
    int32_t remaining = timeout;
    for (;;) {
        // Reached after a successful accept4 through continue, or at once if accepted already
        // holds a descriptor.
        if (accepted.descriptor_ >= 0) {
            accepted.peerClosed_ = false;
            return accepted.prepareDescriptor();
        }
        int error = 0;
        const QDResult ready = waitFor(POLLIN, static_cast<uint32_t>(remaining), kUnexpectedRead, error);
        if (ready.getCode() == QDError::eTimeout) {
            return QDError::eTimeout;
        }
        if (ready.getCode() != QDError::eNoError) {
            return socketSystemFailure(QDNetworkError::eSocketError, "accept failed", error, QD_LOCATION);
        }
        accepted.descriptor_ = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted.descriptor_ >= 0) {
            accepted.stream_ = stream_;
            continue;
        }
        error = errno;
        // These errors only mean the pending connection went away or the call was interrupted, so
        // the loop waits again.
        if (error != EINTR && error != EAGAIN && error != ECONNABORTED) {
            return socketSystemFailure(QDNetworkError::eSocketError, "accept failed", error, QD_LOCATION);
        }
        if (timeout > 0) {
            const uint64_t now = uptimeMs();
            remaining = now < deadline ? static_cast<int32_t>(deadline - now) : 0;
        }
        // A zero timeout never ends here, while a no-wait timeout of -1 ends after the first retry
        // because remaining stays -1.
        if (remaining < 1 && timeout != 0) {
            return socketFailure(QDError::eTimeout, "accept timed out", QD_LOCATION);
        }
    }
}

QDResult JSocket::monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener) {
    return topFilter_->monitor(scheduler, events, listener);
}

// Bytes already in the read-ahead buffer were read below the new filter's level. They are wrapped
// in a buffering filter placed between the old top and the new filter, so the new filter reads
// them before anything newer. The read-ahead buffer is emptied either way.
void JSocket::pushFilter(const JSocketFilterPtr& filter) {
    QD_REQUIRE(filter != nullptr);
    if (unconsumed() > 0) {
        const auto buffering =
            std::make_shared<JSocketBufferingFilter>(readAhead_.data() + readPos_, unconsumed());
        buffering->setNext(topFilter_);
        topFilter_ = buffering;
    }
    readPos_ = readEnd_ = 0;
    filter->setNext(topFilter_);
    topFilter_ = filter;
}

// Walks the chain from the top through next_, true when any filter encrypts.
bool JSocket::isEncrypted() const {
    for (const JSocketFilter* filter = topFilter_.get(); filter != nullptr; filter = filter->next_.get()) {
        if (filter->isEncrypting()) {
            return true;
        }
    }
    return false;
}

// Each call stores the monitor and pushes one more monitoring filter on top of the chain.
void JSocket::setIoMonitor(const std::shared_ptr<ISocketIoMonitor>& monitor) {
    ioMonitor_ = monitor;
    pushFilter(std::make_shared<JSocketIoMonitorFilter>(monitor));
}

QDResult JSocket::readLine(uint8_t* buffer, uint64_t size, uint64_t* consumed, bool* peerClosed) {
    return readLine(buffer, size, consumed, peerClosed, nullptr);
}

// One byte of size is kept for the terminating zero, so size 1 yields an empty string. The zero is
// written even when the result is a failure.
QDResult JSocket::readLine(uint8_t* buffer, uint64_t size, uint64_t* consumed, bool* peerClosed,
                           uint64_t* length) {
    QD_CHECK_PARAMETER(buffer != nullptr);
    QD_CHECK_PARAMETER(size > 0);
    QD_CHECK_PARAMETER(consumed != nullptr);
    const uint8_t* text = nullptr;
    uint64_t textLength = 0;
    QDResult result = takeLine(size - 1, text, textLength, *consumed, peerClosed);
    if (textLength > 0) {
        std::memcpy(buffer, text, static_cast<size_t>(textLength));
    }
    buffer[textLength] = 0;
    if (length != nullptr) {
        *length = textLength;
    }
    return result;
}

// Fills the read-ahead buffer up to a line feed, or first skips the rest of an over-long line when
// discardingLine_ is set, and leaves cutting the line to cutLine. An end of stream with bytes held
// still yields them as a last, unterminated line; with none held it answers eEnd.
QDResult JSocket::takeLineReading(uint64_t maxLength, const uint8_t*& text, uint64_t& length,
                                  uint64_t& consumed, bool* peerClosed) {
    consumed = 0;
    length = 0;
    if (peerClosed != nullptr) {
        *peerClosed = false;
    }
    // An empty buffer is rewound so the line starts at the buffer's beginning with the whole
    // buffer free.
    if (readEnd_ <= readPos_) {
        readPos_ = readEnd_ = 0;
    }
    text = readAhead_.data() + readPos_;
    size_t lineEnd = 0;
    const QDResult found = discardingLine_ ? skipRestOfLine(consumed, lineEnd) : readToLineEnd(lineEnd);
    const bool closed = found.getCode() == QDError::eEnd;
    if (closed && peerClosed != nullptr) {
        *peerClosed = true;
    }
    if (closed && unconsumed() == 0) {
        return QDError::eEnd;
    }
    if (!closed && found.getCode() != QDError::eNoError) {
        return found;
    }
    return cutLine(lineEnd, closed, maxLength, text, length, consumed);
}

QDResult JSocket::flush() {
    return topFilter_->flush();
}

QDResultCode JSocket::hasPendingOutput() {
    return topFilter_->hasPendingOutput();
}

void JSocket::shutdown(int how) {
    topFilter_->shutdown(how);
}

// Options the socket refuses are ignored, as are unknown option numbers; eIoTimeout only sets the
// wait used by raw reads, raw writes and accept.
void JSocket::setOption(int option, int value) {
    switch (option) {
        case eNoDelay:
            setIntOption(descriptor_, IPPROTO_TCP, TCP_NODELAY, value);
            break;
        // A value of 0 or more turns lingering on for that many seconds, and a negative one turns
        // it off. Example: 5 sets l_onoff 1 and l_linger 5, and getOption then answers 5, or -1
        // when lingering is off.
        case eLinger: {
            linger lingering{};
            lingering.l_onoff = value >= 0 ? 1 : 0;
            lingering.l_linger = value >= 0 ? value : 0;
            static_cast<void>(setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering));
            break;
        }
        case eReuseAddress:
            setIntOption(descriptor_, SOL_SOCKET, SO_REUSEADDR, value);
            break;
        case eKeepAlive:
            setIntOption(descriptor_, SOL_SOCKET, SO_KEEPALIVE, value);
            break;
        case eIoTimeout:
            ioTimeout_ = static_cast<uint32_t>(value);
            break;
        case eSendBuffer:
            setIntOption(descriptor_, SOL_SOCKET, SO_SNDBUF, value);
            break;
        case eReusePort:
            setIntOption(descriptor_, SOL_SOCKET, SO_REUSEPORT, value);
            break;
        case eBroadcast:
            setIntOption(descriptor_, SOL_SOCKET, SO_BROADCAST, value);
            break;
        default:
            break;
    }
}

// Failed queries answer 0, except ePendingError, which answers errno.
int64_t JSocket::getOption(int option) const {
    switch (option) {
        case eNoDelay:
            return getIntOption(descriptor_, IPPROTO_TCP, TCP_NODELAY);
        case eLinger: {
            linger lingering{};
            socklen_t length = sizeof lingering;
            if (getsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &lingering, &length) != 0) {
                return 0;
            }
            return lingering.l_onoff != 0 ? lingering.l_linger : -1;
        }
        case eReuseAddress:
            return getIntOption(descriptor_, SOL_SOCKET, SO_REUSEADDR);
        case eKeepAlive:
            return getIntOption(descriptor_, SOL_SOCKET, SO_KEEPALIVE);
        case eIoTimeout:
            return static_cast<int32_t>(ioTimeout_);
        case eSendBuffer:
            return getIntOption(descriptor_, SOL_SOCKET, SO_SNDBUF);
        case eReusePort:
            return getIntOption(descriptor_, SOL_SOCKET, SO_REUSEPORT);
        case eBroadcast:
            return getIntOption(descriptor_, SOL_SOCKET, SO_BROADCAST);
        case ePendingError: {
            int error = 0;
            socklen_t length = sizeof error;
            // A query that fails must not read as "no error" to a connect that checks it.
            return getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
        }
        default:
            return 0;
    }
}

// The system's count of received bytes plus those held in the read-ahead buffer, or 0xFFFFFFFF
// when there is no descriptor or the count cannot be had.
uint32_t JSocket::getBytesAvailable() const {
    constexpr uint32_t kUnknown = 0xFFFFFFFF;
    int pending = 0;
    if (descriptor_ < 0 || ioctl(descriptor_, FIONREAD, &pending) != 0 || pending < 0) {
        return kUnknown;
    }
    return static_cast<uint32_t>(pending) + static_cast<uint32_t>(unconsumed());
}

bool JSocket::hasUnreadBytes() {
    return holdsUnreadInput() || isDescriptorReadable();
}

// Skips the poll when the last receive got fewer bytes than it asked for, since the system's
// buffer was emptied then.
bool JSocket::hasUnreadBytesBeforeWatch() {
    return holdsUnreadInput() || (!receiveDrained_ && isDescriptorReadable());
}

// A default JSocketAddress when the socket has no peer or no descriptor.
JSocketAddress JSocket::getPeerAddress() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return JSocketAddress::fromSockAddr(reinterpret_cast<const sockaddr*>(&address), length);
}

JSocketAddress JSocket::getLocalAddress() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return JSocketAddress::fromSockAddr(reinterpret_cast<const sockaddr*>(&address), length);
}

// Makes at most one successful receive per call. When ioTimeout_ is not kNoWait it first waits for
// input, so a timeout comes back as that wait's result; in no-wait mode an empty socket answers
// eTimeout. Once the peer's end has been read, each later call answers eEnd without a system call.
QDResult JSocket::_rawReadImpl(uint8_t* buffer, size_t length, size_t& got) {
    got = 0;
    if (peerClosed_) {
        return QDError::eEnd;
    }
    if (descriptor_ < 0) {
        return socketFailure(QDNetworkError::eSocketError, "Socket closed", QD_LOCATION);
    }
    if (length == 0) {
        // recv would answer 0, which reads as the end of the stream.
        return QDError::eNoError;
    }
    if (ioTimeout_ != kNoWait) {
        // Without a wait time the receive answers for itself, one system call fewer.
        QDResult ready = waitSocketReadable(ioTimeout_);
        if (ready.getCode() != QDError::eNoError) {
            return ready;
        }
    }
    // recv is capped at kMaxTransfer so its count fits the signed result.
    const size_t asked = std::min(length, kMaxTransfer);
    for (;;) {
        const ssize_t count = recv(descriptor_, buffer, asked, 0);
        if (count > 0) {
            got = static_cast<size_t>(count);
            // A short receive means the system's buffer is now empty, which
            // hasUnreadBytesBeforeWatch uses. Example: asking 4096 and getting 1000 sets the flag.
            receiveDrained_ = got < asked;
            return QDError::eNoError;
        }
        if (count == 0) {
            // An empty datagram is valid data, not the end of a stream.
            if (!stream_) {
                return QDError::eNoError;
            }
            peerClosed_ = true;
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "%s: Connection closed by peer (read 0 bytes)", kRawReadName);
            return QDError::eEnd;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN && ioTimeout_ == kNoWait) {
            return QDError::eTimeout;
        }
        if (ioMonitor_ != nullptr) {
            ioMonitor_->handleReadError(error, socketErrorText(error));
        }
        return socketSystemFailure(QDError::eIOError, nullptr, error, QD_LOCATION);
    }
}

// With ioTimeout_ set it sends until all length bytes are out, waiting for room between partial
// sends; in kNoWait mode one send's progress is enough. Each wait is given the full ioTimeout_,
// not what remains of it. A length of 0 answers eTimeout.
QDResult JSocket::_rawWriteImpl(const uint8_t* data, size_t length, size_t& written) {
    written = 0;
    if (descriptor_ < 0) {
        return socketSystemFailure(QDError::eIOError, "Socket closed", EBADF, QD_LOCATION);
    }
    if (length == 0) {
        return QDError::eTimeout;
    }
    for (;;) {
        // MSG_NOSIGNAL: a closed peer is a failed write, not a signal that ends the process.
        const ssize_t count =
            send(descriptor_, data + written, std::min(length - written, kMaxTransfer), MSG_NOSIGNAL);
        if (count > 0) {
            written += static_cast<size_t>(count);
            if (written == length || ioTimeout_ == kNoWait) {
                return QDError::eNoError;
            }
            QDResult room = waitWritable(ioTimeout_);
            if (room.getCode() != QDError::eNoError) {
                return writeWaitFailure(room, written, length);
            }
            continue;
        }
        if (count == 0) {
            return socketFailure(QDError::eUnexpected, "Unexpected return from socket send", QD_LOCATION);
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // The system had no room. Without waiting, bytes already sent make a success and none make
        // eTimeout; otherwise the loop pauses kSendRetryPauseMs and then waits for room.
        if (error == EAGAIN) {
            if (ioTimeout_ == kNoWait) {
                return written > 0 ? QDResult(QDError::eNoError) : QDResult(QDError::eTimeout);
            }
            static_cast<void>(QDThread::sleep(kSendRetryPauseMs));
            QDResult room = waitWritable(ioTimeout_);
            if (room.getCode() != QDError::eNoError) {
                return writeWaitFailure(room, written, length);
            }
            continue;
        }
        if (ioMonitor_ != nullptr) {
            ioMonitor_->handleWriteError(error, socketErrorText(error));
        }
        // A reset by the peer is reported as eUserCanceled, not as an I/O error.
        if (error == ECONNRESET) {
            return socketFailure(QDError::eUserCanceled, "Connection reset by peer", QD_LOCATION);
        }
        return socketSystemFailure(QDError::eIOError, "Socket write failed", error, QD_LOCATION);
    }
}

// The monitor hears of the close before the descriptor goes, and -1 makes later calls do nothing.
void JSocket::closeDescriptor() {
    if (descriptor_ < 0) {
        return;
    }
    if (ioMonitor_ != nullptr) {
        ioMonitor_->handleClosing();
    }
    ::close(descriptor_);
    descriptor_ = -1;
}

// Shuts one or both directions down but keeps the descriptor, which still has to be closed.
void JSocket::shutdownDescriptor(int how) {
    if (descriptor_ < 0) {
        return;
    }
    if (ioMonitor_ != nullptr) {
        ioMonitor_->handleClosing();
    }
    ::shutdown(descriptor_, how);
}

// Polls without waiting. No descriptor, pending input, an error condition or a failed poll all
// answer true, sending the caller to a read that reports what happened.
bool JSocket::isDescriptorReadable() const {
    if (descriptor_ < 0) {
        return true;
    }
    // Not the count of bytes the system holds: the peer's end and a reset hold none, yet the next
    // read meets them.
    pollfd watched{descriptor_, POLLIN, 0};
    int count = 0;
    while ((count = poll(&watched, 1, 0)) < 0 && errno == EINTR) {
    }
    return count != 0;
}

// Waits with poll for events on the descriptor, with timeout read as signed. Above 0 is a limit in
// ms, 0 waits without limit, -1 does not wait, and anything lower times out at once. error
// receives the errno behind a failure. Example: a 3000 ms wait interrupted after 1200 ms resumes
// with 1800 ms.
QDResult JSocket::waitFor(short events, uint32_t timeout, const char* unexpected, int& error) const {
    if (descriptor_ < 0) {
        error = EBADF;
        return socketSystemFailure(QDError::eEnd, nullptr, error, QD_LOCATION);
    }
    const int32_t wait = static_cast<int32_t>(timeout);
    if (wait < -1) {
        return QDError::eTimeout;
    }
    // poll counts -1 as "without limit" and 0 as "do not wait": the socket convention reversed.
    int left = wait > 0 ? wait : (wait == 0 ? -1 : 0);
    const uint64_t deadline = uptimeMs() + static_cast<uint64_t>(std::max(wait, 0));
    pollfd watched{descriptor_, events, 0};
    int count = 0;
    while ((count = poll(&watched, 1, left)) < 0 && errno == EINTR) {
        if (wait > 0) {
            const uint64_t now = uptimeMs();
            if (now >= deadline) {
                return QDError::eTimeout;
            }
            left = static_cast<int>(deadline - now);
        }
    }
    if (count < 0) {
        error = errno;
        return socketSystemFailure(QDError::eIOError, nullptr, error, QD_LOCATION);
    }
    if (count == 0) {
        return QDError::eTimeout;
    }
    if ((watched.revents & POLLNVAL) != 0) {
        error = EBADF;
        return socketSystemFailure(QDError::eIOError, nullptr, error, QD_LOCATION);
    }
    // Events were reported, but readinessFromPoll finds none of them counts as the readiness asked
    // for.
    if (readinessFromPoll(events, watched.revents) == 0) {
        error = EIO;
        return socketFailure(QDError::eUnexpected, unexpected, QD_LOCATION);
    }
    return QDError::eNoError;
}

// Writability only shows that the connect has finished. getpeername tells success from failure,
// and on failure error takes the connect's own error from SO_ERROR.
QDResult JSocket::waitConnected(uint32_t timeout, int& error) {
    QDResult writable = waitFor(POLLOUT, timeout, kUnexpectedWrite, error);
    if (writable.getCode() != QDError::eNoError) {
        return writable;
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        error = connectError(descriptor_, errno);
        return socketSystemFailure(QDError::eIOError, nullptr, error, QD_LOCATION);
    }
    return QDError::eNoError;
}

// A timed-out wait becomes a timeout stating the progress, such as 2048 of 8192 bytes sent; any
// other failure keeps its code with a note appended.
QDResult JSocket::writeWaitFailure(const QDResult& wait, size_t sent, size_t length) const {
    if (wait.getCode() == QDError::eTimeout) {
        QDString message;
        // A short text and numbers: formatting them cannot fail.
        static_cast<void>(message.format("Timed out while sending, %zu of %zu bytes sent", sent, length));
        return socketFailure(QDError::eTimeout, message.c_str(), QD_LOCATION);
    }
    QDResult failure = wait;
    static_cast<void>(failure.appendText("Socket write failed waiting for buffer space"));
    return failure;
}

// Drops input up to and including the next line feed, counts it in consumed, clears
// discardingLine_, then looks for the next line in what remains. Example: held bytes abc, a line
// feed and de add 4 to consumed and leave de.
QDResult JSocket::skipRestOfLine(uint64_t& consumed, size_t& lineEnd) {
    for (;;) {
        const uint8_t* start = readAhead_.data() + readPos_;
        const size_t pending = unconsumed();
        if (const void* feed = std::memchr(start, kLineFeed, pending)) {
            const size_t skipped = static_cast<size_t>(static_cast<const uint8_t*>(feed) - start) + 1;
            consumed += skipped;
            readPos_ += skipped;
            discardingLine_ = false;
            return findBufferedLineEnd(lineEnd) ? QDResult(QDError::eNoError) : readToLineEnd(lineEnd);
        }
        // No line feed is held, so all of it is dropped and the whole buffer refilled; a failed
        // read, the end of stream included, is passed up.
        consumed += pending;
        readPos_ = readEnd_ = 0;
        uint64_t count = 0;
        QDResult read = topFilter_->read(readAhead_.data(), kReadAheadSize, &count);
        if (read.getCode() != QDError::eNoError) {
            return read;
        }
        readEnd_ = static_cast<size_t>(count);
    }
}

// Moves the held bytes to the buffer start, then reads into the free tail until a line feed
// arrives or the buffer is full. Only new bytes are searched, so the held bytes must contain no
// line feed. lineEnd is the feed's index, or readEnd_ when the buffer filled or a read failed.
QDResult JSocket::readToLineEnd(size_t& lineEnd) {
    uint8_t* start = readAhead_.data();
    std::memmove(start, start + readPos_, unconsumed());
    readEnd_ = unconsumed();
    readPos_ = 0;
    while (readEnd_ < kReadAheadSize) {
        uint64_t count = 0;
        QDResult read = topFilter_->read(start + readEnd_, kReadAheadSize - readEnd_, &count);
        if (read.getCode() != QDError::eNoError) {
            lineEnd = readEnd_;
            return read;
        }
        const size_t from = readEnd_;
        readEnd_ += static_cast<size_t>(count);
        if (const void* feed = std::memchr(start + from, kLineFeed, readEnd_ - from)) {
            lineEnd = static_cast<size_t>(static_cast<const uint8_t*>(feed) - start);
            return QDError::eNoError;
        }
    }
    lineEnd = readEnd_;
    return QDError::eNoError;
}

// The eTooLong failure naming the length limit.
QDResult JSocket::lineTooLong(uint64_t maxLength) {
    QDString message;
    // A short text and a number: formatting them cannot fail.
    static_cast<void>(
        message.format("Line longer than %llu bytes", static_cast<unsigned long long>(maxLength)));
    return socketFailure(QDError::eTooLong, message.c_str(), QD_LOCATION);
}

}  // namespace sockets::jscheduler
