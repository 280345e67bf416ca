// The library's socket: a non-blocking BSD socket (TCP or UDP, IPv4 or IPv6) whose reads and
// writes pass through a chain of filters (JSocketFilter) down to the terminal filter, which makes
// the system calls. Protocol layers are pushed on top as a connection is set up, so code above keeps
// reading and writing plain data. It also offers a line reader with its own read-ahead buffer,
// waits for readiness, options, an optional byte throttle for each direction, and an optional I/O
// monitor that observes its life and traffic.
//
// Owned through JSocketPtr (it must be, while a scheduler monitors it); owns its descriptor, its
// filter chain and its read-ahead buffer; shares its throttles and I/O monitor with their owners.
// Used by the one scheduler thread that monitors it; nothing is locked.
//
// Wait times (the waits' arguments and ioTimeout) are milliseconds read as a signed 32-bit value: a
// positive value waits up to that long, -1 (kNoWait, 0xFFFFFFFF) does not wait, 0 (kWaitForever)
// waits without limit, and any other negative value fails at once with 2024. The sockets of the
// connection layer use kNoWait throughout: a read or write that cannot proceed answers 2024 and the
// owner tries again when the scheduler reports readiness. Failure texts read
// "<message> in <location>" (see JSocketFailure.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IIoSocket.h"
#include "sockets/jscheduler/ISocketIoMonitor.h"
#include "sockets/jscheduler/IStreamThrottle.h"
#include "sockets/jscheduler/JSocketAddress.h"
#include "sockets/jscheduler/JSocketConnectionDetails.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class IScheduler;
class ISocketEvent;

class JSocket : public IIoSocket, public std::enable_shared_from_this<JSocket> {
public:
    // The wait that does not wait, and the wait without limit.
    static constexpr uint32_t kNoWait = 0xFFFFFFFF;
    static constexpr uint32_t kWaitForever = 0;
    // The line reader's read-ahead buffer, in bytes: the longest line it can deliver whole.
    static constexpr size_t kReadAheadSize = 4096;

    // The options of setOption and getOption.
    enum Option : int {
        eNoDelay = 1,       // TCP_NODELAY
        eLinger = 2,        // SO_LINGER: seconds when on, -1 when off
        eReuseAddress = 3,  // SO_REUSEADDR
        eKeepAlive = 4,     // SO_KEEPALIVE
        eIoTimeout = 5,     // the wait time of raw reads, raw writes and accept; never reaches the descriptor
        eSendBuffer = 6,    // SO_SNDBUF
        eReusePort = 7,     // SO_REUSEPORT
        eBroadcast = 8,     // SO_BROADCAST
        ePendingError = 9,  // SO_ERROR, read only
    };

    // No descriptor, nothing read ahead, the terminal filter alone in the chain, no monitor, no
    // throttles, ioTimeout 0.
    JSocket();
    JSocket(const JSocket&) = delete;
    JSocket& operator=(const JSocket&) = delete;
    // Closes through the chain.
    ~JSocket() override;

    // Closes through the chain: the descriptor is closed (after the I/O monitor's handleClosing).
    void close() override;
    // Writes through the chain; written receives the bytes taken, also with a failure. A write of 0
    // bytes answers 2024; with kNoWait a write that only partly fits answers 2000 with the part.
    // Writes never raise SIGPIPE: a reset peer gives 2028 "Connection reset by peer", a closed one
    // 2010.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // Hands out bytes the line reader read ahead first, then reads through the chain for the rest.
    // Once some bytes are delivered, a failure below (2024, 2014, ...) only ends the read: 2000 with
    // those bytes. 2024 with nothing pending, 2014 once the peer has closed (every later read
    // answers 2014 without a system call). A read of 0 bytes answers 2000 at once.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;

    // Makes a descriptor (socket(family, stream ? SOCK_STREAM : SOCK_DGRAM)) and prepares it. 2035
    // when the socket has a descriptor already; 4000 with the system's text when none can be made.
    QDResult create(int family, bool stream);
    QDResult createIPv4(bool stream);
    QDResult createIPv6(bool stream);
    // Tells the I/O monitor (also after a failed create), makes the descriptor non-blocking and
    // clears the end-of-stream mark: 2000, or 4000 with the system's text.
    QDResult prepareDescriptor();

    // Starts a connect and waits up to timeout for it. 2000 once connected (the I/O monitor hears
    // handleConnecting, then handleConnected); 2024 "connect timed out" while it is still under way:
    // the socket marks the connect as pending and the owner watches for writability; 4002 with the
    // system's text when it fails ("connect error [...]" when the failure is seen by the wait).
    // A connect that the system refuses with EINVAL closes the descriptor.
    QDResult connect(const JSocketAddress& address, uint32_t timeout);
    // The same for a numeric IPv4 or IPv6 text (tried in that order); 2017 "Not a numeric host
    // address" for any other text.
    QDResult connect(const char* host, uint16_t port, uint32_t timeout);
    // Waits for writability, then checks that the peer's address can be read: 2000, 2010 with the
    // system's text (the connect's own error when there is one), or the wait's failure.
    QDResult waitConnected(uint32_t timeout);
    // Whether a connect timed out in connect and has not been checked since.
    bool isConnectPending() const { return connectPending_; }
    // For the scheduler, before it reports events of a socket whose connect is pending: clears the
    // mark and, when the peer's address can be read, tells the I/O monitor handleConnected.
    void checkPendingConnect();

    // Whether a read can answer before the descriptor turns readable: the line reader or a filter
    // holds input received already, or the end of the stream is known. A reader that finds none
    // waits for the scheduler's readiness report instead of trying a read that must come back
    // empty.
    bool hasPendingInput();
    // 2000 at once when the line reader holds unconsumed bytes, else waitSocketReadable.
    QDResult waitReadable(uint32_t timeout);
    // Wait for the descriptor to be readable (writable): 2000; 2024 when the time runs out (at once
    // for kNoWait when it is not ready); 2014 without descriptor; 2010 with the system's text when
    // the wait fails; 2020 "Unexpected return from socket read select" ("... write select") when the
    // system answers with another condition.
    QDResult waitSocketReadable(uint32_t timeout);
    QDResult waitWritable(uint32_t timeout);

    // 2000, or 4002 with the system's text.
    QDResult bind(const JSocketAddress& address);
    // Binds to a numeric IPv4 or IPv6 text and the port; any other text, or none, binds the empty
    // address (which the system reads as the any-address and any port of an IPv4 socket). A parse
    // failure is passed up.
    QDResult bind(const char* host, uint16_t port);
    // 2000, or 4000 "listen failed [...]".
    QDResult listen(int backlog);
    // Accepts one connection into accepted, which must have no descriptor yet (one that has is only
    // prepared again), waiting up to ioTimeout: 2000; 2024 when nothing is pending (without text) or
    // the time ran out ("accept timed out"); 4000 "accept failed [...]".
    QDResult accept(JSocket& accepted);

    // Asks the scheduler to report the events (bits of ISocketEvent::Event) to the listener through
    // the chain; no events or no listener ends the monitoring. The socket must be held by a
    // JSocketPtr (2035 otherwise); a refusal of the scheduler (2012 when it watches as many sockets
    // as it can) is passed up.
    QDResult monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener);
    // Puts the filter on top of the chain. Bytes the line reader holds unconsumed first move into a
    // buffering filter below it, so the new filter's first reads return exactly those bytes.
    void pushFilter(const JSocketFilterPtr& filter);
    // Whether a filter of the chain encrypts the bytes on the wire (a TLS layer that only imitates
    // the handshake does not count); secrets may leave only over such a socket.
    bool isEncrypted() const;
    // Stores the monitor and pushes a filter that shows it every byte read and written. Set it
    // before the descriptor is made, so it sees the bytes as they cross the descriptor.
    void setIoMonitor(const std::shared_ptr<ISocketIoMonitor>& monitor);

    // Reads the next line (up to a line feed, a carriage return before it dropped) through the
    // read-ahead buffer. buffer receives the text and a terminating NUL; consumed (never null) the
    // bytes taken from the stream, line end included; peerClosed (may be null) whether the peer has
    // closed.
    // - 2000 with the line. After the peer closed, the unterminated rest is the last line (2000),
    //   and then 2014 with consumed 0.
    // - 2033 when the line's text is longer than size - 1, or the line has not ended within the
    //   read-ahead buffer: buffer receives its first size - 1 bytes, and the whole line is consumed
    //   through its line feed (bytes of it still to come are dropped by the next call), so its tail
    //   is never read as the next line.
    // - Any other failure of the read (2024 while the line is incomplete): no line is consumed and
    //   the bytes read so far stay in the read-ahead buffer (consumed counts only bytes dropped of
    //   an earlier line too long).
    // 2005 for a null buffer or consumed, or size 0.
    QDResult readLine(uint8_t* buffer, uint64_t size, uint64_t* consumed, bool* peerClosed);
    // The same, with length (may be null) receiving the length of the text placed in buffer, NUL
    // bytes inside it counted, so that a protocol can refuse a line a NUL would cut short.
    QDResult readLine(uint8_t* buffer, uint64_t size, uint64_t* consumed, bool* peerClosed, uint64_t* length);
    // The same without the copy, for a reader that parses the line where it lies: text receives the
    // line's first byte inside the read-ahead buffer, good until the socket is next read or changed,
    // and length the length of its text (not followed by a NUL). Results, consumed and peerClosed are
    // readLine's for a buffer of maxLength + 1 bytes: with 2033, text and length hold the line's first
    // maxLength bytes.
    // Defined here: the lines of a head mostly lie whole in the bytes read ahead, and then cost no call.
    QDResult takeLine(uint64_t maxLength, const uint8_t*& text, uint64_t& length, uint64_t& consumed,
                      bool* peerClosed) {
        size_t lineEnd = 0;
        if (discardingLine_ || !findBufferedLineEnd(lineEnd)) {
            return takeLineReading(maxLength, text, length, consumed, peerClosed);
        }
        consumed = 0;
        if (peerClosed != nullptr) {
            *peerClosed = false;
        }
        return cutLine(lineEnd, false, maxLength, text, length, consumed);
    }
    // The top filter's flush: 1502 all output is at the descriptor, 1501 some, 1500 none.
    QDResult flush();
    // The top filter's answer: 1001 while a filter holds output, else 1000.
    QDResultCode hasPendingOutput();
    // Shuts the descriptor down in the direction given (SHUT_RD, SHUT_WR, SHUT_RDWR) through the
    // chain, after the I/O monitor's handleClosing; the descriptor stays open.
    void shutdown(int how);

    // Sets an option (Option); the system's answer is not reported, and unknown options are ignored.
    // eLinger: on with value seconds when value >= 0, off otherwise.
    void setOption(int option, int value);
    // An option's value; 0 for an unknown option or when the system cannot tell, except
    // ePendingError, which then gives the error of the query itself.
    int64_t getOption(int option) const;
    // The bytes the system holds for reading plus those read ahead; 0xFFFFFFFF without descriptor
    // or when the system cannot tell.
    uint32_t getBytesAvailable() const;
    // Whether anything the peer sent waits unread: bytes read ahead, input a filter holds (a TLS
    // layer's decoded records), an end or failure still to report (hasPendingInput), the start of a
    // packet a filter holds undecoded (hasPartialInput: a TLS record only partly received), or what
    // the descriptor reports readable: bytes the system holds, the peer's end or a reset, which the
    // system is asked for every time. True without a descriptor or when the system cannot tell. The
    // check of a connection about to carry another exchange, however long it sat idle.
    bool hasUnreadBytes();
    // The same, checked right after the last receive by an owner that watches the descriptor's
    // readability from then until it hands the connection on: when that receive took less than it
    // asked for, the system held no more then and is not asked (a system call a kept-alive exchange
    // would otherwise cost); what reaches the system later shows as readability.
    bool hasUnreadBytesBeforeWatch();
    // The addresses of the two ends; the empty address when the system cannot tell.
    JSocketAddress getPeerAddress() const;
    JSocketAddress getLocalAddress() const;

    // The descriptor; -1 when there is none.
    int getDescriptor() const { return descriptor_; }
    bool isStream() const { return stream_; }
    // A word of flags the socket keeps for its owners and never interprets.
    void addFlags(uint32_t flags) { flags_ |= flags; }
    uint32_t getFlags() const { return flags_; }
    // How the socket was reached; all zero until a connect coordinator stamps it.
    void setConnectionDetails(const JSocketConnectionDetails& details) { connectionDetails_ = details; }
    const JSocketConnectionDetails& getConnectionDetails() const { return connectionDetails_; }

    // The byte quotas of the two directions; the scheduler watches a direction only while its
    // throttle (if any) is open.
    void setInputThrottle(const IStreamThrottlePtr& throttle) { inputThrottle_ = throttle; }
    void setOutputThrottle(const IStreamThrottlePtr& throttle) { outputThrottle_ = throttle; }
    void clearInputThrottle() { inputThrottle_.reset(); }
    void clearOutputThrottle() { outputThrottle_.reset(); }
    const IStreamThrottlePtr& getInputThrottle() const { return inputThrottle_; }
    const IStreamThrottlePtr& getOutputThrottle() const { return outputThrottle_; }

private:
    friend class JSocketTerminalFilter;
    friend class JSocketTestPeer;

    // One receive of at most length bytes (for the terminal filter). 2014 once the peer has closed
    // (logged once, at debug level); 4000 "Socket closed" without descriptor; 2024 (no text) when
    // nothing is pending with kNoWait; 2010 with the system's text when the receive fails. A
    // length of 0 answers 2000 without a system call, and an empty datagram is no end of stream.
    QDResult _rawReadImpl(uint8_t* buffer, size_t length, size_t& got);
    // Sends length bytes (for the terminal filter): with kNoWait as much as fits, else waiting up
    // to ioTimeout for room. written counts what was sent, also with a failure.
    QDResult _rawWriteImpl(const uint8_t* data, size_t length, size_t& written);
    // The terminal filter's close and shutdown.
    void closeDescriptor();
    void shutdownDescriptor(int how);

    // Whether the socket or its filters hold anything the peer sent that has not been read: the
    // pending input or the start of a packet.
    bool holdsUnreadInput() { return hasPendingInput() || topFilter_->hasPartialInput(); }
    // Whether the descriptor is readable now: bytes, the peer's end or a failure wait there. True
    // without a descriptor or when the system cannot tell.
    bool isDescriptorReadable() const;
    // The waits: the descriptor polled for events (POLLIN or POLLOUT). error receives the system
    // error number behind a failure.
    QDResult waitFor(short events, uint32_t timeout, const char* unexpected, int& error) const;
    QDResult waitConnected(uint32_t timeout, int& error);
    // The failure of a raw write whose wait for room did not answer 2000.
    QDResult writeWaitFailure(const QDResult& wait, size_t sent, size_t length) const;

    static constexpr uint8_t kLineFeed = 10;
    static constexpr uint8_t kCarriageReturn = 13;

    // The line reader's steps. Whether the bytes read ahead hold a line feed: lineEnd receives its
    // index.
    bool findBufferedLineEnd(size_t& lineEnd) const {
        const uint8_t* start = readAhead_.data();
        const void* feed = std::memchr(start + readPos_, kLineFeed, unconsumed());
        if (feed == nullptr) {
            return false;
        }
        lineEnd = static_cast<size_t>(static_cast<const uint8_t*>(feed) - start);
        return true;
    }
    // takeLine for a line the bytes read ahead do not hold whole (or the rest of a line too long
    // still to drop): reads on until its end.
    QDResult takeLineReading(uint64_t maxLength, const uint8_t*& text, uint64_t& length, uint64_t& consumed,
                             bool* peerClosed);
    // Takes the line that ends at lineEnd out of the bytes read ahead: the index of its line feed, or
    // the end of the bytes held for a line cut short by the peer's close (closed) or by a full
    // buffer. text, length and the result as takeLine gives them; consumed grows by the line's bytes.
    QDResult cutLine(size_t lineEnd, bool closed, uint64_t maxLength, const uint8_t*& text, uint64_t& length,
                     uint64_t& consumed) {
        const uint8_t* start = readAhead_.data();
        const bool terminated = lineEnd < readEnd_;
        size_t textEnd = lineEnd;
        if (textEnd > readPos_ && start[textEnd - 1] == kCarriageReturn) {
            --textEnd;
        }
        const size_t textLength = textEnd - readPos_;
        text = start + readPos_;
        length = textLength < maxLength ? textLength : maxLength;
        const size_t lineLength = lineEnd - readPos_ + (terminated ? 1 : 0);
        consumed += lineLength;
        readPos_ += lineLength;
        const bool ended = terminated || closed;
        if (ended && textLength == length) {
            return QDError::eNoError;
        }
        // The rest of the line must not be read as the next one.
        discardingLine_ = !ended;
        return lineTooLong(maxLength);
    }
    // Reads through the chain behind the bytes read ahead, which hold no line feed, until one comes
    // or the buffer is full (lineEnd then receives the end of the bytes held); a failed read is
    // handed up.
    QDResult readToLineEnd(size_t& lineEnd);
    // Drops the rest of a line too long, then finds the end of the next one.
    QDResult skipRestOfLine(uint64_t& consumed, size_t& lineEnd);
    // 2033 for a line longer than maxLength.
    static QDResult lineTooLong(uint64_t maxLength);
    size_t unconsumed() const { return readEnd_ > readPos_ ? readEnd_ - readPos_ : 0; }

    uint32_t flags_ = 0;                          // or-ed in by addFlags; never interpreted here
    JSocketConnectionDetails connectionDetails_;  // set by setConnectionDetails
    int descriptor_ = -1;                         // -1 when none
    bool stream_ = false;                         // TCP rather than UDP
    bool peerClosed_ = false;  // a receive found the end of stream; cleared for a new descriptor
    // The last receive took less than it asked for; cleared for a new descriptor.
    bool receiveDrained_ = false;
    bool connectPending_ = false;  // a connect's wait timed out; cleared by checkPendingConnect
    bool discardingLine_ = false;  // readLine reported a line too long whose line feed is still to come
    std::array<uint8_t, kReadAheadSize> readAhead_{};  // the line reader's buffer
    size_t readEnd_ = 0;                               // bytes of readAhead_ in use
    size_t readPos_ = 0;  // first unconsumed byte; unconsumed bytes are [readPos_, readEnd_)
    std::shared_ptr<ISocketIoMonitor> ioMonitor_;  // may be empty
    JSocketFilterPtr topFilter_;                   // never empty; the terminal filter at the bottom
    IStreamThrottlePtr inputThrottle_;             // may be empty
    IStreamThrottlePtr outputThrottle_;            // may be empty
    uint32_t ioTimeout_ = 0;  // the wait time of raw reads, raw writes and accept (socket convention)
};

using JSocketPtr = std::shared_ptr<JSocket>;

}  // namespace sockets::jscheduler
