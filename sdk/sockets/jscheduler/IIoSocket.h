// A byte stream that reads and writes without blocking: the face that protocol code sees of a
// socket. Byte counts travel through out-parameters; 2024 means "try again once the scheduler
// reports readiness", 2014 that the peer closed the stream. One scheduler thread only.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jscheduler {

class IIoSocket {
public:
    virtual ~IIoSocket() = default;

    // Closes the stream through its layers; a second close does nothing.
    virtual void close() = 0;
    // Writes up to length bytes; written (never null) receives how many were taken, also on
    // failure.
    virtual QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) = 0;
    // Reads up to length bytes; got (never null) receives how many arrived.
    virtual QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) = 0;
};

}  // namespace sockets::jscheduler
