// The bottom of every socket's filter chain: the layer that makes the system calls. Reads and
// writes go through the socket's raw operations, within the allowance of the socket's throttle for
// that direction when it has one; monitoring registers the socket with the scheduler; close and
// shutdown act on the descriptor. Made by its JSocket, which owns the chain and outlives it; only
// points at its owner.
#pragma once

#include <cstdint>

#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JSocket;

class JSocketTerminalFilter : public JSocketFilter {
public:
    explicit JSocketTerminalFilter(JSocket& owner) : owner_(owner) {}

    // Registers the owner with the scheduler (IScheduler::monitorSocket); the owner must be held by
    // a JSocketPtr (2035 otherwise). A refusal is passed up.
    QDResult monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener) override;
    // A raw write of at most what the output throttle allows; a throttle that allows nothing gives
    // 2024 without a system call. What was sent is counted against the throttle.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // The same for reading, with the input throttle.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    // Nothing is ever held here: 1502.
    QDResult flush() override;
    // 1000.
    QDResultCode hasPendingOutput() override;
    // False: whatever is to come is still at the descriptor.
    bool hasPendingInput() override { return false; }
    uint32_t getIoTimeout() override;
    // Tells the socket's I/O monitor, then closes the descriptor; nothing without one.
    void close() override;
    // Tells the socket's I/O monitor, then shuts the descriptor down; it stays open.
    void shutdown(int how) override;

private:
    JSocket& owner_;  // owns this filter through its chain
};

}  // namespace sockets::jscheduler
