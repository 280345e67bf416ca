// The clock a QDDeadline reads: milliseconds on a 32-bit clock that wraps every 49.7 days.
// Deadlines share their provider between copies, so an implementation must answer from any thread.
#pragma once

#include <cstdint>
#include <memory>

class IDeadlineTimeProvider {
public:
    virtual ~IDeadlineTimeProvider() = default;

    // The current time in milliseconds, modulo 2^32.
    virtual uint32_t now() = 0;
};

using IDeadlineTimeProviderPtr = std::shared_ptr<IDeadlineTimeProvider>;
