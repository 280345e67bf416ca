// Hears timings measured during a connection attempt, on the attempt's scheduler thread. Held by
// raw pointer by whoever measures; it must outlive the attempt.
#pragma once

#include <cstdint>

namespace sockets::jinet {

class ITimingEventListener {
public:
    // The kinds of timing.
    static constexpr uint32_t kPingTime = 1;  // a ping stage's round trip in ms

    virtual ~ITimingEventListener() = default;

    // A timing of kind (kPingTime; other kinds may be ignored) with its value.
    virtual void handleTimingEvent(uint32_t kind, uint32_t value) = 0;
};

}  // namespace sockets::jinet
