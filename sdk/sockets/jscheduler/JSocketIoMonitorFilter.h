// A layer that shows a socket's I/O monitor the bytes that pass: every successful read and write is
// reported with its bytes. The socket pushes it when its monitor is set, before the descriptor is
// made, so it sits right above the terminal filter and sees the bytes as they cross the descriptor.
// Shares the monitor with the socket.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jscheduler/ISocketIoMonitor.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JSocketIoMonitorFilter : public JSocketFilter {
public:
    explicit JSocketIoMonitorFilter(std::shared_ptr<ISocketIoMonitor> monitor);

    // Passed down; a success (code 2000 or below) is reported with the bytes written.
    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override;
    // Passed down; a success is reported with the bytes read.
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override;
    QDResult flush() override;
    QDResultCode hasPendingOutput() override;
    // The filter below's answer.
    bool hasPendingInput() override { return getNext()->hasPendingInput(); }

private:
    std::shared_ptr<ISocketIoMonitor> monitor_;  // never null
};

}  // namespace sockets::jscheduler
