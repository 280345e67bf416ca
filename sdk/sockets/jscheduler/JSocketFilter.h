// The base of the layers a socket's bytes pass through. A socket holds the top filter; each filter
// holds the one below it (next), down to the terminal filter, which makes the system calls. The
// chain's rules:
// - Calls go down: the socket calls its top filter; a filter that has work of its own does it and
//   calls its next filter itself (a protocol layer may call it several times, or not at all when it
//   can answer from its own buffers). Nothing calls upwards.
// - monitor, getIoTimeout, close and shutdown pass to next by default, so that a filter overrides
//   only what it changes; read, write, flush and hasPendingOutput are the filter's own work.
// - Results travel up unchanged unless a filter has its own to give; a failure below stops the
//   operation at the filter that meets it. 2024 means "try again once the scheduler reports
//   readiness", 2014 that the peer closed.
// - isEncrypting answers for the filter alone; JSocket::isEncrypted walks the chain.
// - hasPendingInput answers for the filter and those below it. It is true by default, so that a
//   filter that holds input without saying so is still read at once rather than waited on.
// - hasPartialInput answers for the filter and those below it too; it passes to next by default
//   (false at the bottom), since only a filter that decodes packets can hold part of one.
// - Filters are only ever added at the top (JSocket::pushFilter), never removed.
// All on the socket's scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IScheduler;
class ISocketEvent;
class JSocketFilter;

using JSocketFilterPtr = std::shared_ptr<JSocketFilter>;

class JSocketFilter {
public:
    JSocketFilter() = default;
    JSocketFilter(const JSocketFilter&) = delete;
    JSocketFilter& operator=(const JSocketFilter&) = delete;
    virtual ~JSocketFilter() = default;

    // Puts the filter above next.
    virtual void setNext(const JSocketFilterPtr& next) { next_ = next; }
    // Asks the scheduler to report the events (bits of ISocketEvent::Event) to the listener; no
    // events or no listener ends the monitoring.
    virtual QDResult monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener);
    // Takes up to length bytes; written (never null) receives how many were taken.
    virtual QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) = 0;
    // Delivers up to length bytes; got (never null) receives how many.
    virtual QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) = 0;
    // Moves held output on: 1502 all of it is below, 1501 some, 1500 none (or a failure).
    virtual QDResult flush() = 0;
    // 1001 while the filter holds output not yet passed down, else 1000.
    virtual QDResultCode hasPendingOutput() = 0;
    // The socket's wait time for raw reads and writes (ms, the socket convention).
    virtual uint32_t getIoTimeout();
    // Closes the descriptor at the bottom; a second close does nothing.
    virtual void close();
    // Shuts the descriptor down in the direction given (SHUT_RD, SHUT_WR or SHUT_RDWR).
    virtual void shutdown(int how);
    // Whether this filter itself encrypts what passes through it (true only for real TLS); it reads
    // nothing and changes nothing.
    virtual bool isEncrypting() const { return false; }
    // Whether a read can answer without new bytes at the descriptor: this filter or one below holds
    // input received already, or an outcome (an end, a failure) still to report. False only when
    // every byte to come must first reach the descriptor, where the scheduler's readiness sees it.
    virtual bool hasPendingInput() { return true; }
    // Whether this filter or one below holds the start of a packet whose rest has not come (a TLS
    // record only partly received): bytes the peer sent that no read can answer yet, which
    // hasPendingInput therefore leaves out. A TLS filter also answers true once it refused what the
    // peer asked below the data (a new handshake), after which the connection carries no exchange.
    virtual bool hasPartialInput();

protected:
    const JSocketFilterPtr& getNext() const { return next_; }

private:
    friend class JSocket;    // walks the chain for isEncrypted
    JSocketFilterPtr next_;  // the filter below; empty only for the terminal filter
};

}  // namespace sockets::jscheduler
