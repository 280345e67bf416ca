#pragma once

// A cipher in the decrypting direction. Input is a reader's available bytes (consumed); output is
// written at a writer's position, and the writer's block ends where the output ends. One thread at a
// time.

#include "qdrt/core/QDResult.h"

#include <cstddef>

class QDMemReader;
class QDMemWriter;

namespace kelcrypto {

class IDecryptor {
public:
    virtual ~IDecryptor() = default;

    // Deciphers one whole message, the cipher's final step included. Inputs of 2^28 bytes or more are
    // refused with 2005. A failure is logged at level 3 before its code is returned.
    virtual QDResultCode decrypt(QDMemReader& input, QDMemWriter& output) = 0;
    // Restarts the cipher with a new IV of exactly ivSizeBytes bytes (the reader is not advanced).
    virtual QDResult setIv(QDMemReader& iv) = 0;
    virtual size_t keyLengthBytes() const = 0;
    virtual size_t blockSizeBytes() const = 0;
    virtual size_t ivSizeBytes() const = 0;
};

}  // namespace kelcrypto
