// The switching parameters of a fast-failover monitor, by index, and the value that stands for a
// parameter's default when it is set. Each is a signed 32-bit value, default 20: the even ones in
// milliseconds (-100 to 1000), the odd ones in percent (-20 to 200).
#pragma once

#include <cstdint>

namespace comm::io::ffo {

class FFOConstants {
public:
    enum Parameter : uint32_t {
        eLeavePrimaryMs = 0,             // the channel in use is channel 0
        eLeavePrimaryPercent = 1,        // as index 0
        eReturnToPrimaryMs = 2,          // another channel is in use and the candidate is channel 0
        eReturnToPrimaryPercent = 3,     // as index 2
        eBetweenSecondariesMs = 4,       // another channel is in use and the candidate is not channel 0
        eBetweenSecondariesPercent = 5,  // as index 4
        eParameterCount = 6,
    };
    // Set as a value, it stores the default.
    static constexpr int32_t kDefault = 0x7fffffff;
    // The default of every parameter.
    static constexpr int32_t kDefaultValue = 20;

    virtual ~FFOConstants() = default;
};

}  // namespace comm::io::ffo
