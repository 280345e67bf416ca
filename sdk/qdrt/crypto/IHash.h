#pragma once

// An incremental message digest: update any number of times, then final; final leaves the object
// ready for the next message. One thread at a time.

#include "qdrt/core/QDResult.h"

#include <cstddef>

class QDMemReader;
class QDMemWriter;

namespace kelcrypto {

class IHash {
public:
    virtual ~IHash() = default;

    // Feeds all available bytes of input and moves the reader to its end. Inputs of 2^28 bytes or
    // more are refused with 2005. A failure is logged at level 3 before its code is returned.
    virtual QDResultCode update(QDMemReader& input) = 0;
    // Writes the digest at the writer's position and ends the message.
    virtual QDResultCode final(QDMemWriter& digest) = 0;
    // update, then final.
    virtual QDResultCode hash(QDMemReader& input, QDMemWriter& digest) = 0;
    virtual size_t digestSizeBytes() const = 0;
    virtual size_t blockSizeBytes() const = 0;
};

}  // namespace kelcrypto
